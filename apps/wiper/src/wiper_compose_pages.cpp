// The wizard's composing pages: the number of steps, the step list and the
// step editor, and what entering and leaving them does to the algorithm.
#include <memory>

#include "algorithm_list.h"
#include "algorithm_pattern_field.h"
#include "appframe/app_functions.h"
#include "appframe/wizard_item.h"
#include "appframe/wizard_subitem.h"
#include "runtime/message_catalogue.h"
#include "toolkit/codepage.h"
#include "wiper_compose.h"
#include "wiper_wizard.h"
#include "wizard_texts.h"

namespace {

constexpr uint32_t kComposeSpinnerOptions = 0x1011000;
constexpr uint32_t kComposeStepListOptions = 0x2300C00;
constexpr uint32_t kComposeRowOptions = 0x400;
constexpr uint32_t kComposePatternFieldOptions = 0x1400;
constexpr uint32_t kComposeRadioOptions = 0x108000;
constexpr uint32_t kComposeDescriptionOptions = 0x3C03;
constexpr int32_t kComposeMaxSteps = 100;
constexpr int32_t kComposeMaxPatternSize = 512;

}  // namespace

// The items are given the addresses of passCount, patternKind, patternHex and patternSize. The
// enter and leave methods therefore work on these members, not on the widgets, and the members
// must live as long as the items do.
void FXWiperWizard::addComposePages() {
    // One zero byte to begin with. enterStepEdit replaces it only when the selected steps write
    // the same bytes, so otherwise the text last entered stays.
    patternHex = FXWString(u"00");

    // Page 7: how many steps.
    auto* passes = new FXQWizardVerticalItem(nullptr, nullptr, wizard_message(278));
    passes->appendItem(new FXQWizardSpinner(WIZARD_AUTO_VALUE, wizard_message(276), FXWString(),
                                            kComposeSpinnerOptions, &passCount, 1, kComposeMaxSteps, 3));
    addChainPage(PAGE_PASSES, 0, 279, 277, kPageColor, passes);

    // Page 8: the steps.
    auto* steps = new FXQWizardVerticalItem(nullptr, nullptr, wizard_message(274));
    // The list gets the address of the pointer, not its value, because leavePasses may make the
    // algorithm long after this page is built.
    stepList = new WizardAlgorithmList(&customAlgorithm, kComposeStepListOptions);
    steps->appendItem(stepList);
    addChainPage(PAGE_STEPS, PAGE_SECTION_HEAD | PAGE_SECTION_MEMBER, 275, 273, kPageColor, steps);

    // Page 9: what the selected steps become.
    auto* bytes = new FXQWizardHorizontalItem(nullptr, &patternKind, wizard_message(287));
    bytes->setPadding(20, 0, 0, 0);
    bytes->setOptions(kComposeRowOptions);
    // The four radios share patternKind and differ by their WIPER_STEP_ value. WIPER_STEP_MIXED
    // (-1) belongs to none of them.
    bytes->appendItem(new FXQWizardRadio(WIPER_STEP_BYTES, wizard_message(285), wizard_message(286),
                                         kComposeRadioOptions, &patternKind));
    auto* field_row = new FXQWizardVerticalItem(bytes, &patternKind, FXWString());
    field_row->setPadding(50, 0, 0, 5);
    field_row->setOptions(kComposeRowOptions);
    patternField = new WizardPatternField(&patternHex, FXWString(), kComposePatternFieldOptions);
    field_row->appendItem(patternField);
    auto* random_row = new FXQWizardVerticalItem(field_row, &patternKind, FXWString());
    random_row->setPadding(20, 0, 0, 0);
    random_row->appendItem(new FXQWizardRadio(WIPER_STEP_RANDOM, wizard_message(283), wizard_message(284),
                                              kComposeRadioOptions, &patternKind));
    auto* size_row = new FXQWizardVerticalItem(random_row, &patternKind, FXWString());
    size_row->setPadding(50, 0, 0, 5);
    patternSizeItem = new FXQWizardSpinner(WIZARD_AUTO_VALUE, FXWString(), FXWString(), kComposeSpinnerOptions,
                                           &patternSize, 1, kComposeMaxPatternSize, 3);
    size_row->appendItem(patternSizeItem);
    auto* derived_row = new FXQWizardVerticalItem(size_row, &patternKind, FXWString());
    derived_row->setPadding(20, 0, 0, 5);
    // Both are kept in members because updateStepEdit has to disable them when the first step is
    // being edited.
    complementRadio = new FXQWizardRadio(WIPER_STEP_COMPLEMENT, wizard_message(280), wizard_message(281),
                                         kComposeRadioOptions, &patternKind);
    verifyRadio = new FXQWizardRadio(WIPER_STEP_VERIFY, wizard_message(288), wizard_message(289),
                                     kComposeRadioOptions, &patternKind);
    derived_row->appendItem(complementRadio);
    derived_row->appendItem(verifyRadio);
    auto* help_row = new FXQWizardVerticalItem(derived_row, nullptr, FXWString());
    help_row->appendItem(new FXQWizardDescription(bytes, &patternKind, kComposeDescriptionOptions));
    addChainPage(PAGE_STEP_EDIT, PAGE_SECTION_MEMBER, 287, 282, kPageColor, bytes);
}

// An existing algorithm decides the number shown, so coming back to the page after composing 7
// steps shows 7. Without one the former number stays, raised to the spinner's minimum of 1 where
// needed.
void FXWiperWizard::enterPasses() {
    if (customAlgorithm) passCount = static_cast<int32_t>(customAlgorithm->StepCount());
    if (passCount < 1) passCount = 1;
}

// The first time through makes the algorithm; later visits reshape that same one, so steps already
// composed survive. Going from 3 to 5 keeps the three and adds two zero-byte steps, going from 5
// to 2 keeps the first two.
void FXWiperWizard::leavePasses() {
    if (!customAlgorithm) {
        std::unique_ptr<char[]> name;
        const FXWString text = wizard_message(272);
        // The name is stored as bytes in the container's code page. If the conversion yields
        // nothing, the algorithm gets an empty name, since a string_view must not be built from
        // null.
        fxutf16tocodepage(name, FXWString(text).getTerminatedBuffer(), algorithms.CodePage().c_str());
        auto made = std::make_unique<WAlgorithm>(0, name ? std::string_view(name.get()) : std::string_view(),
                                                 &random);
        // The pointer is taken before the move, which leaves `made` empty. From then on
        // customAlgorithm only borrows what was handed to customAlgorithms.
        customAlgorithm = made.get();
        customAlgorithms.AppendAlgorithm(std::move(made));
    }
    wiper_shape_steps(*customAlgorithm, passCount);
}

bool FXWiperWizard::anyStepSelected() const {
    const AlgorithmList* list = stepList ? stepList->getList() : nullptr;
    return list && list->findNextSelected(-1) >= 0;
}

// Loads the editor's members from the selected steps and returns 1. Without a list, an algorithm
// or a selection it returns 0 and leaves them all untouched.
int32_t FXWiperWizard::enterStepEdit() {
    AlgorithmList* list = stepList ? stepList->getList() : nullptr;
    if (!list || !customAlgorithm) return 0;
    const int32_t first = list->findNextSelected(-1);
    if (first < 0) return 0;
    std::vector<WPass*> selected;
    selectedSteps.clear();
    // Each search goes on from the row just found, which gives the row order wiper_step_choice
    // expects. With rows 0, 2 and 5 selected, `row` takes these values and the next search ends
    // the loop with a negative result.
    for (int32_t row = first; row >= 0; row = list->findNextSelected(row)) {
        WPass* step = list->stepAt(row);
        if (!step) continue;
        selected.push_back(step);
        // Numbers are kept for leaveStepEdit, which runs later; the pointers in `selected` serve
        // only the comparison below.
        selectedSteps.push_back(step->number);
    }
    // The search began before row 0, so `first` is the lowest selected row and testing it alone
    // tells whether step 1 is included.
    const WiperStepChoice choice = wiper_step_choice(selected, first == 0);
    allowDerived = choice.allowDerived ? 1 : 0;
    if (choice.hasBytes) bytesToHex(patternHex, choice.bytes.data(), choice.bytes.size());
    // Steps that differ give WIPER_STEP_MIXED, which keeps Next disabled until the user picks a
    // radio.
    patternKind = choice.kind;
    // A verify step has no size; the spinner starts at its least.
    patternSize = choice.size < 1 ? 1 : choice.size;
    return 1;
}

// Relies on selectedSteps as enterStepEdit filled it. Both the text and the size are passed
// whatever the kind, and the kind decides which one counts.
void FXWiperWizard::leaveStepEdit() {
    if (!customAlgorithm) return;
    wiper_apply_step_choice(*customAlgorithm, selectedSteps, patternKind, patternHex, patternSize);
}

void FXWiperWizard::updateStepEdit() {
    // The range test needs the four real kinds to stay contiguous from 0 to 3, with the mixed
    // value outside them.
    if (nextButton) wizard_enable(nextButton, patternKind >= WIPER_STEP_BYTES && patternKind <= WIPER_STEP_VERIFY);
    if (patternSizeItem) wizard_enable(patternSizeItem->getWidget(), patternKind == WIPER_STEP_RANDOM);
    if (patternField) wizard_enable(patternField->getWidget(), patternKind == WIPER_STEP_BYTES);
    // Step 1 has no earlier step to complement or verify, so both radios are off whenever it is in
    // the selection.
    if (complementRadio) wizard_enable(complementRadio->getWidget(), allowDerived == 1);
    if (verifyRadio) wizard_enable(verifyRadio->getWidget(), allowDerived == 1);
}

long FXWiperWizard::onItemUpdate(FXObject* sender, int32_t pageId, void* data) {
    // Other pages go straight to the base class, whose result is returned in either case.
    if (pageId == PAGE_STEP_EDIT) updateStepEdit();
    return FXQWizardDialog::onItemUpdate(sender, pageId, data);
}
