#pragma once
// The in-match formation panel: the side that asked for it picks one of the five formations.
// The choice is saved at once; the units take it up at the next kick-off after a goal.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/PhysicsWorld.h"

namespace fb {

class IngameFormation : public Component {
public:
    /// The side whose formation the panel changes: 1 the first side, 2 the second (set by the pause manager).
    static inline int formationChangeRequestID = 0;

    /// The five formation buttons; the index is the formation id.
    std::vector<ObjectRef> availableFormationButtons;
    /// Check mark over the chosen button (its renderer is off until first placed).
    ObjectRef tickGo;
    /// A lock over each formation button, shown while that formation is neither free nor bought.
    std::vector<ObjectRef> lockMarkers;
    /// Text naming the side the panel is for.
    ObjectRef requestByLabel;
    int player1Formation = 0;
    int player2Formation = 0;
    std::optional<RaycastHit> hitInfo;
    Ray ray{};

    void fetchFormations();
    /// Shows the tick 1 unit in front of `newPos`.
    void moveTickToPosition(const glm::vec3& newPos);
    void touchManager();
    void saveNewFormationSetting(int _formationID);

    /// Formation id of a button name "BtnFormation-01".."BtnFormation-05", or -1.
    static int formationOfButton(const std::string& name);
    /// The formation is free or bought ("shopFormation-" + id), as the set-up screen's locks tell.
    static bool formationOpen(int formationID);

protected:
    void onEnable() override;
    void update() override;

private:
    void moveTickToFormation(int formationID);
};

}  // namespace fb
