/*
 * Fills one reusable request with the store link and hands it to the current share sheet, if there
 * is one.
 */
#include "services/NativeShareHandler.h"

void NativeShareHandler::Start() {
    nativeShare = eng::ShareRequest{};
    _created = true;
}

void NativeShareHandler::ShareLink() {
    // A control pressed before the first frame still shares.
    if (!_created) Start();
    nativeShare.subject = "Share App Link";
    nativeShare.text = storePagePrefix + bundleId;
    nativeShare.title = "Quillaby";
    nativeShare.targetPackage = "com.facebook.katana";
    // Emptied so that the request names a package but no class.
    nativeShare.targetClass.clear();
    if (eng::ShareSheet* sheet = eng::ShareSheet::Current()) sheet->Share(nativeShare);
}
