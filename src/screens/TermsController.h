#pragma once
// The terms panel: shown each time its screen opens until the player has
// accepted the terms once on this install.

#include <string>

#include "data/Constant.h"
#include "platform/Node.h"

namespace tw {

class TermsController : public Component {
public:
    /// Where the terms page lives; the terms text links to it. A setting:
    /// the page ships with the game, beside the web page (this address,
    /// relative to it) and among the desktop's assets (the front-end points
    /// it at that file).
    static constexpr const char* kDefaultTermsPage = "terms.html";
    static std::string termsPage;

    Node* _terms = nullptr;  // the panel
    Node* _btn = nullptr;    // the panel's accept button
    /// The saved key the acceptance is kept under.
    const std::string field = SavedKeys::TERMS_ACCEPTED;

    /// Removes the panel when the terms were accepted before, else shows it
    /// and makes its button accept them.
    void start() override;
    /// Removes the panel once the terms are accepted.
    void update(float dt) override;
    /// Records the acceptance and removes the panel. Not flushed here: the
    /// app flushes when it goes to the background and when it ends.
    void AcceptTerms();

private:
    void removePanel();
};

}  // namespace tw
