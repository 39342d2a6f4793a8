#pragma once

class QWidget;

// The system's default locale as a Windows locale identifier (1041 for Japanese).
int DefaultLocaleId();

// With a Japanese default locale every control of the window gets a font of
// the Japanese character set; otherwise nothing changes. Failures are ignored.
void ApplyFontCharset(QWidget& window);
void ApplyFontCharset(QWidget& window, int localeId);
