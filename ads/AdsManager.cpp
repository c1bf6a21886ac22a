#include "ads/AdsManager.h"

#include "platform/core/GameObject.h"

namespace fb {

void AdsManager::awake() {
    if (!instance) {
        instance = this;
        GameObject::dontDestroyOnLoad(gameObject());
    } else if (instance != this) {
        GameObject::destroy(&gameObject());
    }
}

void AdsManager::onDestroy() {
    if (instance == this) instance = nullptr;
}

void AdsManager::ShowBanner() {
    if (bannerView) bannerView->show();
}
void AdsManager::HideBanner() {
    if (bannerView) bannerView->hide();
}
void AdsManager::DestroyBanner() {
    if (bannerView) {
        bannerView->destroy();
        bannerView.reset();
    }
}

void AdsManager::showBannerIfAny() {
    if (instance) instance->ShowBanner();
}
void AdsManager::hideBannerIfAny() {
    if (instance) instance->HideBanner();
}

}  // namespace fb
