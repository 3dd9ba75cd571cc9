#pragma once

#include "platform/text/AttributedString.h"

// The reader's page attributes as the settings choose them: the reader font of the style
// "Corvanthe_Font_Style" at the size "Corvanthe_Font_Size", and a justified paragraph style with the
// line spacing "Corvanthe_Font_Spacing". Read from the user defaults at each call; the reading
// screen hands the result to its paginator.
text::Attributes readerPageAttributes();
