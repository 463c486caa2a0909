#pragma once

#include <QByteArray>
#include <QImage>
#include <QStringList>

// The wiring diagram of the help window and the README: how lamps, keys and
// indicator lamps go to the port's 25-pin connector. The drawing is
// ui/help/wiring.svg with its labels in Russian; every label is looked up in
// the installed translation when the diagram is made.

// The drawing with its labels in the current language.
QByteArray wiringDiagramSvg();

// The drawing rendered at scale (1 = the drawing's own size in pixels).
QImage wiringDiagramImage(qreal scale = 1.0);

// The texts of every label of an SVG drawing, in document order.
QStringList svgLabels(const QByteArray &svg);

// The Russian labels offered for translation (every label of the drawing
// that has words in it must be one of these, or it would stay Russian).
QStringList translatableWiringLabels();
