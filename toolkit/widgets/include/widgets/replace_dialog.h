#pragma once
// The search and replace dialogs: a search text, a replacement and a mode,
// a history of the last twenty searches in the application's settings
// ("SearchReplace": SA..ST, RA..RT, MA..MT, A the newest), and an answer
// that tells the caller what to do. The dialogs never touch the text: the
// caller searches and replaces. The search dialog is the replace dialog
// with the replacement hidden.
#include <cstdint>

#include "toolkit/wstring.h"
#include "widgets/dialog_box.h"
#include "widgets/search_flags.h"

class FXButton;
class FXHorizontalFrame;
class FXIcon;
class FXLabel;
class FXTextField;

// The search mode: bit 0 the direction, bits 2-3 how texts compare.
// SEARCH_BACKWARD, SEARCH_WRAP and SEARCH_IGNORECASE: widgets/search_flags.h.
inline constexpr uint32_t SEARCH_FORWARD = 0;
inline constexpr uint32_t SEARCH_EXACT = 0;
inline constexpr uint32_t SEARCH_REGEX = 8;
inline constexpr uint32_t SEARCH_COMPARE_MASK = 0xC;

class FXReplaceDialog : public FXDialogBox {
    FX_OBJECT_CLASS(FXReplaceDialog)

public:
    enum : uint32_t {
        ID_NEXT = FXDialogBox::ID_DIALOG_LAST,  // 67
        ID_PREV,
        ID_SEARCH_UP,
        ID_SEARCH_DN,
        ID_REPLACE_UP,
        ID_REPLACE_DN,
        ID_ALL,
        ID_DIR,
        ID_SEARCH_TEXT,
        ID_REPLACE_TEXT,
        ID_MODE,  // 77: ID_MODE + the compare bits
        ID_LAST = ID_MODE + SEARCH_REGEX + 1,
    };

    // How the modal loop ended.
    enum : int32_t {
        ANSWER_CANCEL = 0,
        ANSWER_ACCEPT = 1,  // act once and stop
        ANSWER_NEXT = 2,    // act once and run the dialog again
        ANSWER_ALL = 3,     // replace every match
    };

    // History entries in the settings.
    static constexpr int32_t kHistorySize = 20;
    static const char16_t kHistorySection[];

    FXReplaceDialog(FXWindow* owner, const FXWString& caption, FXIcon* icon = nullptr, uint32_t options = 0,
                    int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXReplaceDialog() override;

    void save(FXStream& store) const override;
    void load(FXStream& store) override;

    // Create with the search entry focused, show, run modally, destroy;
    // the answer above.
    int32_t execute(uint32_t placement = PLACEMENT_OWNER) override;

    FXWString getSearchText() const;
    void setSearchText(const FXWString& text);
    FXWString getReplaceText() const;
    void setReplaceText(const FXWString& text);
    uint32_t getSearchMode() const { return search_mode_; }
    void setSearchMode(uint32_t mode) { search_mode_ = mode; }
    int32_t getHistoryIndex() const { return history_index_; }

    long onCmdAccept(FXObject*, FXSelector, void*);
    long onCmdAll(FXObject*, FXSelector, void*);
    long onCmdNext(FXObject*, FXSelector, void*);
    long onCmdDir(FXObject*, FXSelector, void*);
    long onUpdDir(FXObject*, FXSelector, void*);
    long onCmdMode(FXObject*, FXSelector, void*);
    long onUpdMode(FXObject*, FXSelector, void*);
    long onSearchKey(FXObject*, FXSelector, void*);
    long onReplaceKey(FXObject*, FXSelector, void*);
    long onCmdSearchHist(FXObject*, FXSelector, void*);
    long onCmdReplaceHist(FXObject*, FXSelector, void*);

protected:
    FXReplaceDialog();

    // The texts and mode into the history, as the newest entry.
    void appendHistory();
    // Moves the history index one older or newer, within what is stored.
    void stepHistory(bool older);
    // History entry index (0 = A) of the search, replace or mode key.
    FXWString historyText(char16_t kind, int32_t index) const;

    FXLabel* search_label_ = nullptr;
    FXTextField* search_text_ = nullptr;
    FXHorizontalFrame* search_box_ = nullptr;
    FXLabel* replace_label_ = nullptr;
    FXTextField* replace_text_ = nullptr;
    FXHorizontalFrame* replace_box_ = nullptr;
    FXButton* accept_button_ = nullptr;
    FXButton* cancel_button_ = nullptr;
    FXButton* every_button_ = nullptr;
    uint32_t search_mode_ = 0;
    int32_t history_index_ = 0;
};

class FXSearchDialog : public FXReplaceDialog {
    FX_OBJECT_CLASS(FXSearchDialog)

public:
    FXSearchDialog(FXWindow* owner, const FXWString& caption, FXIcon* icon = nullptr, uint32_t options = 0,
                   int32_t x = 0, int32_t y = 0, int32_t w = 0, int32_t h = 0);
    ~FXSearchDialog() override;

protected:
    FXSearchDialog();
};
