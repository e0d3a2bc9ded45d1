// The file layer's credentials prompt: one shared dialog for nested
// prompts, input to the rest of the application suspended meanwhile, and
// the typed credentials handed to the share's directory for that call only.
#include <unicode/uchar.h>

#include <algorithm>
#include <memory>
#include <string>

#include "appframe/password_dialog.h"
#include "appframe/quorvel_app.h"
#include "runtime/message_catalogue.h"
#include "widgets/top_window.h"

namespace {

// GUI context only.
FXQPasswordDialog* g_prompt_dialog = nullptr;
int32_t g_prompt_nesting = 0;

constexpr uint32_t kPromptOptions = PASSWORD_USER_NAME | 0x320000;

// The name a directory's own entry has in its parent; empty when it has none.
bool entry_name_of(i_dir* dir, std::u16string& name) {
    std::unique_ptr<i_dir::iterator> self(dir ? dir->self() : nullptr);
    if (!self || self->failed()) return false;
    std::unique_ptr<i_dir::identifier> id(self->identifier());
    if (!id) return false;
    const char16_t* text = self->name();
    name = text ? text : u"";
    return true;
}

// First letter of each word in upper case.
std::u16string title_case(const std::u16string& text) {
    std::u16string out = text;
    bool word_start = true;
    for (char16_t& unit : out) {
        if (u_isspace(unit) || unit == u'-' || unit == u'_' || unit == u'.') {
            word_start = true;
        } else {
            if (word_start) unit = static_cast<char16_t>(u_toupper(unit));
            word_start = false;
        }
    }
    return out;
}

void wipe(std::u16string& text) { std::fill(text.begin(), text.end(), u'\0'); }

}  // namespace

bool FXQuorvelApp::promptPassword(i_dir* request, const char16_t* user) {
    if (g_prompt_nesting == 0) suspendInput();
    ++g_prompt_nesting;
    const int32_t waiting = isScreenOpen() ? endWaitCursor(true) : 0;

    bool confirmed = false;
    std::u16string share_name;
    std::u16string server_name;
    std::unique_ptr<i_dir> parent;
    if (entry_name_of(request, share_name)) parent.reset(request->open_dir(u".."));
    if (parent && entry_name_of(parent.get(), server_name)) {
        if (!g_prompt_dialog) {
            const FXWString prompt(Processor::format_message_text(218, share_name.c_str(),
                                                                  title_case(server_name).c_str()));
            g_prompt_dialog = new FXQPasswordDialog(getRootWindow(), FXWString(Processor::message_text(219)), prompt,
                                                    kPromptOptions);
        }
        g_prompt_dialog->setUserName(FXWString(user ? user : u""));
        if (!g_prompt_dialog->created()) confirmed = g_prompt_dialog->execute(PLACEMENT_OWNER) != 0;
        if (confirmed) {
            std::u16string name(g_prompt_dialog->getUserName().getBuffer(), g_prompt_dialog->getUserName().length());
            std::u16string password(g_prompt_dialog->getPassword().getBuffer(),
                                    g_prompt_dialog->getPassword().length());
            file_text_query credentials;
            credentials.code = file_query_code("SPWD");
            credentials.first = name.c_str();
            credentials.second = password.c_str();
            request->query(&credentials);
            wipe(password);
        }
    }
    parent.reset();

    if (waiting > 0) beginWaitCursor(waiting);
    if (--g_prompt_nesting == 0) {
        if (g_prompt_dialog) {
            g_prompt_dialog->destroy();
            delete g_prompt_dialog;
            g_prompt_dialog = nullptr;
        }
        // Also when no dialog was made: the input was suspended all the same.
        resumeInput();
    }
    return confirmed;
}
