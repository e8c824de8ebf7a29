// Draws the application icon as PNG files: icon_render OUTDIR SIZE... writes
// OUTDIR/<size>x<size>/flashet.png for every size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "gui/logo_picture.h"

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: flashet_icon_render OUTDIR SIZE...\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0, 128, 204));
      painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.16, size * 0.16);
      flashet::gui::PaintLogo(painter, QRectF(0, 0, size, size), false);
    }
    const QString sized = folder + QString("/%1x%1").arg(size);
    QDir().mkpath(sized);
    if (!image.save(sized + "/flashet.png")) {
      std::fprintf(stderr, "flashet_icon_render: cannot write %s/flashet.png\n", qPrintable(sized));
      return 1;
    }
  }
  return 0;
}
