/*
 * Reads a catalogue entry's name, command and link from one dictionary, with a placeholder name or
 * empty strings when keys are missing.
 */
#include "sources/requests/ChapterModel.h"

#include "sources/requests/RecordFields.h"

ChapterModel::ChapterModel(const ns::Value& dictionary) {
    chapterName = record_fields::text(dictionary, "name", "暂无");
    chapterCmd = record_fields::text(dictionary, "cmd", "");
    chapterUrl = record_fields::text(dictionary, "url", "");
}
