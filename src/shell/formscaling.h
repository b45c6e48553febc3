// Form scaling: a window's design size, drawn for a screen of 96 pixels per
// inch, converted to the screen the program runs on.
#pragma once

class QWidget;

// value * pixelsPerInch / 96, the fraction cut off towards zero. At 120 pixels
// per inch 763 becomes 953 (not 954): the product is never rounded.
int ScaleToScreen(int value, int pixelsPerInch);

// The same for the primary screen's logical pixels per inch (96 without a
// screen).
int ScaleToScreen(int value);

// The logical pixels per inch of the primary screen, as a whole number.
int ScreenPixelsPerInch();

// Applies form scaling to a window once, at its creation: its design width and
// then its design height are scaled and the window takes that size. Nothing
// inside the window is touched.
void ScaleFormToScreen(QWidget *form, int designWidth, int designHeight);
