#pragma once

#include <memory>
#include <variant>

class BookDetailModel;
class LeiDianDetailModel;
class YiSouBookDetailModel;
class ZhuiShuDetailModel;

// The detail record of a book, of its source's kind; nothing until a detail answer brought one.
using DetailRecord = std::variant<std::monostate,
                                  std::shared_ptr<BookDetailModel>,
                                  std::shared_ptr<YiSouBookDetailModel>,
                                  std::shared_ptr<ZhuiShuDetailModel>,
                                  std::shared_ptr<LeiDianDetailModel>>;
