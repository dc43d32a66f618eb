// The lobby's invitation link: made from the page's origin, and read back from a fragment that anyone may
// have written.

#include <gtest/gtest.h>

#include "menus/Invitation.h"

namespace {

TEST(Invitation, TheLinkIsThePagesAddressWithTheCode) {
    EXPECT_EQ(menus::invitationLink("http://127.0.0.1:4121", "QWER"), "http://127.0.0.1:4121/#join=QWER");
    EXPECT_EQ(menus::invitationLink("https://cards.example:8443/", "ABCD"), "https://cards.example:8443/#join=ABCD");
    // A page under a path, given another relay: both go with the link.
    EXPECT_EQ(menus::invitationLink("https://cards.example/play/?server=relay.example%3A443", "ABCD"),
              "https://cards.example/play/?server=relay.example%3A443#join=ABCD");
}

TEST(Invitation, ReadsTheCodeAndRefusesAMalformedOne) {
    struct Case {
        std::string fragment;
        bool invitation;
        std::string code;  // empty: refused
    };
    const Case cases[] = {
        {"", false, ""},
        {"#", false, ""},
        {"#settings", false, ""},
        {"#join=ABCD", true, "ABCD"},
        {"join=abcd", true, "ABCD"},
        {"#join=", true, ""},
        {"#join=ABC", true, ""},
        {"#join=ABCDE", true, ""},
        {"#join=AB1D", true, ""},
        {"#join=AB%44", true, ""},
        {"#join=\xc3\x84" "BCD", true, ""},
        {"#join=ABCD&x=1", true, ""},
        {"#join=" + std::string(5000, 'A'), true, ""},
    };
    for (const Case& c : cases) {
        const auto read = menus::readInvitation(c.fragment);
        ASSERT_EQ(read.has_value(), c.invitation) << c.fragment;
        if (!read) continue;
        EXPECT_EQ(read->code, c.code) << c.fragment;
        EXPECT_EQ(read->refusal.empty(), !c.code.empty()) << c.fragment;
    }
}

}  // namespace
