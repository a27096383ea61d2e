/*
 * Keeps the terms panel up until the store says the terms are accepted. start() either removes the
 * panel or hooks its button, and both a press and the per-frame check end in removePanel().
 */
#include "screens/TermsController.h"

#include "data/Constant.h"
#include "platform/App.h"

namespace tw {

std::string TermsController::termsPage = TermsController::kDefaultTermsPage;

// Both pointers are cleared before the node is detached, so a repeated call returns at once and
// update() stops asking the store.
void TermsController::removePanel() {
    if (!_terms) return;
    Node* panel = _terms;
    _terms = nullptr;
    _btn = nullptr;
    if (Node* parent = panel->parent()) parent->removeChild(*panel);
}

void TermsController::start() {
    if (SavedKeys::termsAccepted(scene().app().store()) == 1) {
        removePanel();
        return;
    }
    if (_terms) _terms->setShown(true);
    if (_btn && _btn->button) {
        // Added to whatever the button already does (its click sound).
        std::function<void()> before = std::move(_btn->button->onClick);
        _btn->button->onClick = [this, before] {
            if (before) before();
            AcceptTerms();
        };
    }
}

// Asks the store each frame, so an acceptance recorded by other code closes the panel too.
void TermsController::update(float) {
    if (_terms && SavedKeys::termsAccepted(scene().app().store()) == 1) removePanel();
}

void TermsController::AcceptTerms() {
    App& app = scene().app();
    app.store().setInt(field, 1);
    app.log().debug("Accepted Terms " + std::to_string(SavedKeys::termsAccepted(app.store())));
    removePanel();
}

}  // namespace tw
