// The program's icon resource as a Qt image and icon.
#pragma once

#include <QIcon>
#include <QImage>

#include "resources/icon_resource.h"

// The icon's pixels, transparent where the resource says so.
QImage IconImage(const IconResource& icon);

QIcon IconFromResource(const IconResource& icon);
