#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/ini.h"
#include "script/scenario.h"
#include "script/script_parser.h"

namespace velmira {

// One structural error found while parsing. `message` is in the scenario charset.
struct CParseError {
    std::int32_t line = 0;
    std::string message;

    // "(" line "): " message, the form the engine logs after the file name.
    std::string text() const;
    bool operator==(const CParseError&) const = default;
};

// The engine's scenario parser: turns scanned pieces into the block list and the label
// table, compiles if/elseif/else and loop into hidden jump indices, captures [lua] bodies,
// applies the &linetag, &scpsupport and &autoinsert directives and the tag.ini line tags.
// One parser is made for each file; its directive state does not carry over.
class CVelmiraParser : public CScriptParser {
public:
    using LineEndMap = std::map<std::string, std::string>;

    // `tagTable` is tag.ini (null when the game has none).
    CVelmiraParser(int charset, std::shared_ptr<const CIni> tagTable);
    ~CVelmiraParser() override;

    // The scenario charset of the engine's settings: 2 when ini.Charset is exactly "UTF-8",
    // else 0.
    static int charsetFromSettings();
    // tag.ini read through the file layer; null when it does not open.
    static std::shared_ptr<CIni> readTagTable(int charset);

    void setSource(std::string_view text) override;
    // Parses the text, then reports an if or loop left open at its end.
    void parse() override;

    // Runs the main loop over `text` at the current position (the blocks made carry the
    // current line); does nothing while already injecting.
    void inject(std::string_view text);
    // Records `utf8Message` (converted to the scenario charset) at the current line.
    void addError(std::string_view utf8Message);
    void addError(std::string_view utf8Message, std::int32_t line, std::string_view suffix = {});

    CScriptBlocks& blocks() { return blocks_; }
    CLabelTable& labels() { return labels_; }
    const std::vector<CParseError>& errors() const { return errors_; }
    // Moves the blocks and labels out.
    CScenario takeScenario();

    const std::string& blankLineInsertion() const { return blankLineInsertion_; }
    const std::string& lineHeadInsertion() const { return lineHeadInsertion_; }
    const std::string& lineEndInsertion() const { return lineEndInsertion_; }
    const LineEndMap& lineEndByLastCharacter() const { return lineEndMap_; }

protected:
    void onCommandMark(char mark) override;
    void onLineCommand(char prefix, std::string& name, Values& values) override;
    void onTag(char open, char close, std::string& name, Attributes& attributes) override;
    void onLineHead() override;
    void onText(std::string& text) override;
    void onLineEnd(std::string_view lastCharacter) override;
    void onBlankLine() override;
    void parseText() override;

private:
    std::int32_t blockCount() const { return static_cast<std::int32_t>(blocks_.size()); }
    void setIndex(std::int32_t block, std::int32_t target);
    void appendGoto(std::int32_t target);
    void appendPendingGoto();
    void directive(const std::string& name, const Attributes& attributes);
    void captureLua(Attributes& attributes);
    std::string toScenarioCharset(std::string_view utf8) const;

    CScriptBlocks blocks_;
    CLabelTable labels_;
    std::vector<CParseError> errors_;
    std::string blankLineInsertion_;
    std::string lineHeadInsertion_;
    std::string lineEndInsertion_;
    LineEndMap lineEndMap_;
    std::shared_ptr<const CIni> tagTable_;
    const char* textRunStart_ = nullptr;
    // Per open if: the block whose index is still to be set (-1 after else), the pending
    // jumps to its end, and the line of the if itself.
    std::vector<std::int32_t> ifStack_;
    std::vector<std::vector<std::int32_t>> pendingJumps_;
    std::vector<std::int32_t> ifLines_;
    std::vector<std::int32_t> loopStack_;
    bool injecting_ = false;
};

}  // namespace velmira
