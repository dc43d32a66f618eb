#include "screens/Device.h"

#include "engine/App.h"
#include "engine/MainView.h"
#include "net/Multiplayer.h"
#include "screens/GameScreen.h"
#include "screens/MenuScreen.h"
#include "screens/ScreenNames.h"
#include "services/Analytics.h"

namespace screens {

void setUpDevice(engine::App& app) {
    app.provide<net::Multiplayer>(std::make_shared<net::Multiplayer>(app));
    app.provide<services::Analytics>(std::make_shared<services::JsonLinesAnalytics>(
        services::analyticsFile(app.options().profileDirectory), app.log()));
    app.registerScreen(menuScreen, buildMenuScreen);
    app.registerScreen(gameScreen, buildGameScreen);
    app.registerScreen(emptyScreen, [](engine::App&, engine::Node& root) {
        root.createChild("Main View").addComponent<engine::MainView>();
    });
}

}  // namespace screens
