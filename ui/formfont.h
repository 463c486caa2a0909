#pragma once

class QWidget;

// The form places its check boxes and labels at fixed pixel sizes, made for the
// narrow 8-point dialog font of Windows. Where the platform's font is wider (the
// usual Linux fonts are), their texts would be cut off. This makes the font of
// area smaller, half a point at a time, until every fixed-size text inside it
// fits, and never below 6 points. The geometry itself stays as the form has it.
// Each call starts again from the font area inherits, so it can be run again
// after the texts change.
void fitFontToFixedGeometry(QWidget *area);

// The width a fixed-size widget needs to show its text whole. A push button's
// size hint is no use here: the style gives every button with a text a minimum
// width (80 pixels in Fusion) that no font makes smaller, so the text itself
// is measured, with the button's margins.
int widthForText(const QWidget *widget);
