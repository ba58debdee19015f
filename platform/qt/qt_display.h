// Whether the X server that Qt would open its windows on answers. Qt's X platform ends
// the process (abort) when it cannot connect, before the program could say why.
#pragma once

#include <string>

// The X display Qt would use: the name after -display among the arguments, else DISPLAY;
// empty when Qt would not go through X at all (another platform chosen by -platform or
// QT_QPA_PLATFORM, or a Wayland session whose platform Qt chooses itself).
std::string XDisplayToCheck(int argc, char** argv);

// Whether an X server answers on the display.
bool XServerAnswers(const std::string& display);
