#pragma once

#include "platform/ui/ViewController.h"

// A plain screen with no state of its own: it loads its view and answers memory warnings as every
// view controller does. No screen of the program shows it.
class ViewController : public ui::ViewController {};
