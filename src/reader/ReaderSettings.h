#pragma once

#include "platform/text/AttributedString.h"

// The reader's page attributes as the settings choose them: the reader font of the style
// "Corvanthe_Font_Style" at the size "Corvanthe_Font_Size", and a justified paragraph style with the
// line spacing "Corvanthe_Font_Spacing". Read from the user defaults at each call; the reading
// screen hands the result to its paginator.
text::Attributes readerPageAttributes();

// The reading mode as settings_key::kNightMode stores it: day ("ThemeName_Normal"), night
// ("ThemeName_Night"), or neither (nothing stored, or another text). The readers of the setting
// differ on neither: the page colours, the panels and the status strip show night unless the mode
// is day, while the bottom bar's icon and the shake's colours take it as night only when it is.
enum class ReadingMode { Day, Night, Unset };
ReadingMode storedReadingMode();
// Stores day or night (Unset stores nothing).
void storeReadingMode(ReadingMode mode);
