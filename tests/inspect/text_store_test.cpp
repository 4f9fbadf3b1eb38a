// The store that holds the warnings' messages: every text kept reads back as it was, across
// the blocks it fills and after the store is moved, as the decoder's result is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_store.h"

namespace {

using ddspulse::inspect::TextStore;

TEST(TextStore, KeptTextsReadBackAfterTheStoreMoves) {
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;
    };
    const Case cases[] = {
        {"short texts filling several blocks", std::vector<std::size_t>(3000, 150)},
        {"texts that fill a block exactly", std::vector<std::size_t>(8, 1 << 14)},
        {"a long text between short ones", {10, 200000, 10, 16385, 10}},
        {"empty texts", {0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStore store;
        std::vector<std::string> texts;
        std::vector<std::string_view> kept;
        for (std::size_t n = 0; n < c.sizes.size(); ++n) {
            texts.push_back(std::string(c.sizes[n], static_cast<char>('a' + n % 26)));
            kept.push_back(store.keep(texts.back()));
        }
        TextStore moved = std::move(store);
        for (std::size_t n = 0; n < texts.size(); ++n) {
            ASSERT_EQ(kept[n], texts[n]) << "text " << n;
        }
    }
}

}  // namespace
