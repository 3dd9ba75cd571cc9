#include "core/BookModel.h"

// BookModel is a plain record; this file anchors it in the core library.
