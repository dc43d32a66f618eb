/*
 * Reads a match record through the profile file reader, giving that reader's refusals in the
 * decoder's result type, and words names and cells for printing.
 */
#include "apps/cli/RecordFile.h"

#include "apps/cli/Messages.h"
#include "engine/ProfileFile.h"

namespace cli {

records::MatchRecordRead readRecordFile(const std::filesystem::path& file) {
    const engine::ProfileFileRead read = engine::readProfileFile(file, records::maxMatchRecordBytes);
    switch (read.outcome) {
        case engine::ProfileFileRead::Outcome::missing: return {std::nullopt, "there is no such file"};
        case engine::ProfileFileRead::Outcome::refused: return {std::nullopt, read.reason};
        case engine::ProfileFileRead::Outcome::read: break;
    }
    return records::decodeMatchRecord(read.text);
}

std::string shownName(const std::string& name) {
    std::string shown = shownInput(name);
    // A lone quote is both front and back; the size test keeps size() - 2 from wrapping around.
    if (shown.size() >= 2 && shown.front() == '\'' && shown.back() == '\'') shown = shown.substr(1, shown.size() - 2);
    return shown;
}

std::string cellWords(std::int32_t cell) {
    // Cells run row by row from 0, five to a row: cell 9 is row 9 / 5 + 1 = 2, column 9 % 5 + 1 =
    // 5.
    return "row " + std::to_string(cell / 5 + 1) + ", column " + std::to_string(cell % 5 + 1);
}

}  // namespace cli
