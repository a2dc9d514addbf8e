#include "ui/SettingPage.h"

#include "ui/UIManager.h"

void SettingPage::OnBackButtonClicked() {
    if (auto* ui = UIManager::instance) ui->ChangePage(ui->mainMenuPage);
}
