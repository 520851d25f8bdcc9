#pragma once

#include <QIcon>
#include <QStyle>

// The application style's standard icon, made once and shared by every menu and button that
// shows it. The style reads its images anew on each call and keeps them up to 128 pixels; the
// program draws them at 16 to 24 pixels.
QIcon StandardIcon(QStyle::StandardPixmap which);
