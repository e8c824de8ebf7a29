/*
 * Prints Qt values through PrintTo overloads that GoogleTest finds in the Qt types' own global
 * namespace. A 30 by 40 rectangle at 1, 2 prints as "1, 2, 30 x 40".
 */
#pragma once
// Readable failure messages for the Qt values window tests compare.
#include <QColor>
#include <QRect>
#include <QString>
#include <QUrl>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QColor& colour, std::ostream* out) { *out << colour.name().toStdString(); }
inline void PrintTo(const QUrl& url, std::ostream* out) { *out << url.toString().toStdString(); }
inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height();
}
