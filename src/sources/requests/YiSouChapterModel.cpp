/*
 * Copies five keys of one catalogue object into the entry: the name goes to the inherited
 * chapterName field, the other four to this class's own fields.
 */
#include "sources/requests/YiSouChapterModel.h"

#include "sources/requests/RecordFields.h"

YiSouChapterModel::YiSouChapterModel(const ns::Value& dictionary) {
    chapterName = record_fields::text(dictionary, "chapter_name", "暂无");
    chapterNid = record_fields::text(dictionary, "nid", "");
    chapterUrl = record_fields::text(dictionary, "curl", "");
    chapterSite = record_fields::text(dictionary, "site", "");
    chapterSort = record_fields::text(dictionary, "sort", "");
}
