/*
 * Lets one side choose its formation by lifting a finger or the mouse button over a formation
 * button. Enabling the panel refreshes the locks and puts the tick on the stored choice; after
 * that, update looks for a release each frame, and a valid one moves the tick and writes the
 * store. formationChangeRequestID selects which side's record is read and written, so it has to be
 * set before the panel is enabled.
 */
#include "pieces/IngameFormation.h"

#include "names/ObjectNames.h"
#include "names/SettingsKeys.h"
#include "pieces/FormationManager.h"
#include "pieces/MatchState.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMesh.h"
#include "platform/services/Log.h"
#include "platform/store/SettingsStore.h"

namespace fb {

// Button names count from 1 and ids from 0, so "BtnFormation-03" gives 2.
int IngameFormation::formationOfButton(const std::string& name) {
    for (int i = 0; i < 5; ++i)
        if (name == object::formationButton(i + 1)) return i;
    return -1;
}

// An id outside the table has a free flag of 0, so only a purchase record of 1 could open it.
bool IngameFormation::formationOpen(int formationID) {
    return FormationManager::getFormationInfo(formationID).y == 1.0f ||
           Engine::current().settings().getInt(key::shopFormation(formationID), 0) == 1;
}

void IngameFormation::onEnable() {
    // A marker's index is its formation id, so lockMarkers has to keep the order of the
    // formations.
    for (size_t i = 0; i < lockMarkers.size(); ++i)
        if (GameObject* lock = lockMarkers[i].get()) lock->setActive(!formationOpen(static_cast<int>(i)));
    fetchFormations();
}

void IngameFormation::fetchFormations() {
    SettingsStore& store = Engine::current().settings();
    // The ids are taken as stored, without bringing them into range; moveTickToFormation does the
    // checking. A side with no record gets formation 0.
    player1Formation = store.getInt(key::PlayerFormation, 0);
    player2Formation = store.getInt(key::Player2Formation, 0);
    Log::info("formationChangeRequestID: " + std::to_string(formationChangeRequestID));
    Log::info("player1FormationID: " + std::to_string(player1Formation) +
              " | player2FormationID: " + std::to_string(player2Formation));
    // With a request id other than 1 or 2 the tick is not moved.
    if (formationChangeRequestID == 1)
        moveTickToFormation(player1Formation);
    else if (formationChangeRequestID == 2)
        moveTickToFormation(player2Formation);
}

void IngameFormation::moveTickToFormation(int formationID) {
    // A stored id with no button (a damaged record) leaves the tick where it is.
    if (formationID < 0 || formationID >= static_cast<int>(availableFormationButtons.size())) return;
    if (GameObject* button = availableFormationButtons[formationID].get())
        moveTickToPosition(button->transform().position());
}

void IngameFormation::update() {
    touchManager();
    if (GameObject* label = requestByLabel.get())
        if (auto* text = label->getComponent<TextMesh>())
            text->text = "(Player " + std::to_string(formationChangeRequestID) + ")";
}

void IngameFormation::moveTickToPosition(const glm::vec3& newPos) {
    GameObject* tick = tickGo.get();
    if (!tick) return;
    if (auto* r = tick->getComponent<Renderer>()) r->setEnabled(true);
    tick->transform().setPosition(newPos + glm::vec3(0, 0, -1));
}

void IngameFormation::touchManager() {
    // The first touch is looked at before the mouse, and a frame with no release ends here, so the
    // ray is cast only on a release.
    glm::vec2 point;
    // Chooses where the finger is lifted, as a button press does.
    if (Input::touchCount() > 0 && Input::getTouch(0).phase == TouchPhase::Ended)
        point = Input::getTouch(0).position;
    else if (Input::getMouseButtonUp(0))
        point = Input::mousePosition();
    else
        return;
    Camera* cam = Camera::main();
    if (!cam) return;
    ray = cam->screenPointToRay(point);
    hitInfo = Physics::raycast(ray);
    if (!hitInfo) return;
    GameObject& hit = hitInfo->gameObject();
    // A hit on anything but a formation button gives -1 and is ignored below.
    const int formation = formationOfButton(hit.name());
    // Locked formations are bought in the shop, not picked here; after the whistle nothing is picked.
    if (formation < 0 || !formationOpen(formation) || MatchState::gameIsFinished) return;
    // The tick goes straight to the button that was hit, without reading the store again.
    moveTickToPosition(hit.transform().position());
    saveNewFormationSetting(formation);
}

void IngameFormation::saveNewFormationSetting(int _formationID) {
    SettingsStore& store = Engine::current().settings();
    // Only the store is written: player1Formation and player2Formation keep what fetchFormations
    // last read, until the panel is next enabled or it is called again.
    if (formationChangeRequestID == 1)
        store.setInt(key::PlayerFormation, _formationID);
    else if (formationChangeRequestID == 2)
        store.setInt(key::Player2Formation, _formationID);
    Log::info("New formation setting has been saved for Player " + std::to_string(formationChangeRequestID) +
              " | Formation ID: " + std::to_string(_formationID));
}

}  // namespace fb
