/*
 * Builds the about screen by hand and fills it with the disclaimer. loadView makes a white root
 * the size of the main screen, with a read-only text view filling it; both resize with their
 * parent. viewDidLoad then titles the screen, colours the navigation bar and ties it to later
 * theme changes. Last, it puts the disclaimer, built around the application's display name, into
 * the text view, so loadView must have run first.
 */
#include "settings/ABoutViewController.h"

#include "core/ThemeColor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Format.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "settings/SettingsStyle.h"

void ABoutViewController::loadView() {
    auto root = std::make_shared<ui::View>(ui::Screen::main().bounds());
    root->setBackgroundColor(gfx::Color::white());
    root->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    auto text = std::make_shared<ui::TextView>(root->bounds());
    text->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Read-only: the reader can scroll and select the text but not change it.
    text->editable = false;
    text->setFont(settings_style::fontNamed("FZZhunYuan-M02S", 15));
    text->setTextColor(gfx::Color::gray(0.2));
    text->setLineSpacing(4);
    text->setTextContainerInset({8, 10, 8, 10});
    root->addSubview(text);
    // A plain pointer is kept; the text view stays alive because root holds it as a subview, and
    // root becomes the controller's view.
    textView = text.get();
    setView(root);
}

void ABoutViewController::viewDidLoad() {
    setTitle("免责声明");
    if (ui::NavigationController* nav = navigationController()) {
        nav->navigationBar().setBarTintColor(ThemeColor::at("Title"));
        nav->navigationBar().setTitleTextAttributes(settings_style::whiteTitle("FZZhunYuan-M02S", 18));
    }
    settings_style::followThemeOnNavigationBar(*this);
    // Read at each load from the main bundle's info dictionary, so the text carries whatever
    // display name the installed bundle declares.
    const std::string displayName =
        ns::Bundle::main().objectForInfoDictionaryKey("CFBundleDisplayName").stringValue();
    textView->setText(disclaimer(displayName));
}

std::string ABoutViewController::disclaimer(const std::string& displayName) {
    // The four %@ placeholders are filled in order, and each receives the same display name.
    return ns::format(
        "\n感谢您使用%@ \n\n    "
        "在使用%@之前，请您务必仔细阅读并透彻理解本声明。您可以选择不使用%@，但如果您使用%@，"
        "您的使用行为将被视为对本声明全部内容的认可。\n\n    "
        "本阅读软件中刊载的文字作品、封面版式设计均来源于网络，由网友搜集整理、推荐转载。\n      "
        "上述内容均免费提供给阅览者浏览及阅读。\n"
        "本软件提供的上述内容，仅供阅览者用于个人学习、研究或欣赏。阅览者不得将通过本软件提供的上述内容用于商"
        "业性或盈利性"
        "用途。包括但不限于以非法的方式复制、播放、传播、传输、展览、出版、发行、镜像、制作实体书籍刊物等。同"
        "时阅览者应遵守"
        "著作权法及其他相关法律的规定，不得侵犯本软件及相关权利人的合法权利。阅览者将本软件提供的上述内容用于"
        "其他用途时，"
        "必须征得相关权利人的书面许可。\n      "
        "本软件提供的上述内容原作者如对于本软件刊载的相关内容产生异议或拒绝刊载，请及时通知本软件发布者，予以"
        "处理或删除。",
        displayName, displayName, displayName, displayName);
}
