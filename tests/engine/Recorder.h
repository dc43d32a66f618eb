#pragma once
// A component that writes down every lifecycle call it gets, for tests of the frame loop's order.

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Node.h"

namespace test {

class Recorder : public engine::Behaviour<Recorder> {
public:
    Recorder(std::vector<std::string>& journal, std::string label) : journal(&journal), label(std::move(label)) {}

    std::vector<std::string>* journal;
    std::string label;

protected:
    void onEnable() override { note("enable"); }
    void onStart() override { note("start"); }
    void onUpdate() override { note("update"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* what) { journal->push_back(label + ":" + what); }
};

}  // namespace test
