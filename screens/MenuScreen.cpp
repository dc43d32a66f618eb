#include "screens/MenuScreen.h"

#include "engine/App.h"
#include "engine/MainView.h"
#include "engine/TextLabel.h"
#include "menus/MainMenuController.h"
#include "screens/Widgets.h"

namespace screens {

void buildMenuScreen(engine::App&, engine::Node& root) {
    root.createChild("Main View").addComponent<engine::MainView>();
    engine::Node& canvas = root.createChild("Canvas");
    canvas.setSize({1080, 1920});
    canvas.setLocalScale({worldPerUiUnit, worldPerUiUnit, 1});
    rectangle(canvas, "Felt", {0, 0}, {1080, 1920}, colours::felt, 5);
    label(canvas, "Title", "Pellandry", {0, 600}, {900, 200}, 140).bold = true;
    root.createChild("MainMenuController").addComponent<menus::MainMenuController>();
}

}  // namespace screens
