// The program's icon resource as a Qt icon.
#pragma once

#include <QIcon>

#include "shell/resources/icon_resource.h"

QIcon IconFromResource(const IconResource& icon);
