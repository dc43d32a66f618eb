#pragma once
// The menu screen's "Matches": the list of kept matches ("MatchesScreen") and one match replayed
// ("MatchViewScreen"), over the main menu, with the browser that drives them (MatchesBrowser.h).

namespace engine {
class App;
class Node;
}  // namespace engine

namespace screens {

class MatchesBrowser;
class WideLayout;

// The browser's mainMenu is left for the caller, which builds the main menu with the browser's button.
MatchesBrowser& buildMatches(engine::App& app, engine::Node& root, engine::Node& canvas);

// Where the list and the replay stand in a wide window, built (with buildMatches) into `canvas`: across the
// width, in type as large as upright, instead of the upright boxes shrunk into the height.
void addWideMatches(WideLayout& layout, engine::Node& canvas);

}  // namespace screens
