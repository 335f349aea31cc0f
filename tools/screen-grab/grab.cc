// Writes the whole X screen as a PNG: the screenshots of LibreOffice under Xvfb.
//   mirabend-screen-grab OUT.png

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mirabend-screen-grab OUT.png\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || !screen->grabWindow(0).save(argv[1], "PNG")) {
    std::fprintf(stderr, "mirabend-screen-grab: %s: the screen could not be grabbed or written\n", argv[1]);
    return 1;
  }
  return 0;
}
