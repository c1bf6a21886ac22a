/*
 * Polls the shared formation request and swaps the renderer's texture when it differs.
 */
#include "pieces/FormationDiagramView.h"

#include "pieces/IngameFormation.h"
#include "platform/core/GameObject.h"
#include "platform/render/Renderer.h"

namespace fb {

void FormationDiagramView::update() {
    auto* r = gameObject().getComponent<Renderer>();
    if (!r) return;
    // Any request value other than 2 shows the first side's drawing.
    const TexturePtr& want = IngameFormation::formationChangeRequestID == 2 ? secondSide : firstSide;
    if (r->material.mainTexture != want) r->material.mainTexture = want;
}

}  // namespace fb
