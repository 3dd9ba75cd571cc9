#pragma once

#include <string>

#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

// The about screen: the disclaimer, with the application's display name in its four places.
class ABoutViewController : public ui::ViewController {
public:
    // The text view showing the disclaimer (owned by the view).
    ui::TextView* textView = nullptr;

    void loadView() override;
    void viewDidLoad() override;

    // The disclaimer for a display name.
    static std::string disclaimer(const std::string& displayName);
};
