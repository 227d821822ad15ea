// The 29 built-in classes, their properties and the registry.
#include <gtest/gtest.h>

#include "core/builtins.h"

using namespace quarn;

// Walks ids 0 through 28 in table order, so a row's position is its id. Each builtin made from an
// id must report that id, print the row's name, map back from that name to the same id, and match
// every flag in the row.
TEST(Builtins, PropertiesOfEveryBuiltin) {
    struct Row {
        const char* name;
        unsigned arity;
        int bound;
        bool produce, grow, arith, functional;
    } rows[] = {
        {"==", 2, 2, false, false, false, true},      {"!=", 2, 2, false, false, false, true},
        {"<", 2, 2, false, false, false, true},       {">", 2, 2, false, false, false, true},
        {"<=", 2, 2, false, false, false, true},      {">=", 2, 2, false, false, false, true},
        {"#int", 3, 2, true, false, false, false},    {"#prec", 2, 1, true, false, true, true},
        {"#succ", 2, 1, true, true, true, true},      {"#mod", 3, 2, true, false, true, true},
        {"#absdiff", 3, 2, true, false, true, true},  {"#rand", 3, 2, true, false, false, false},
        {"+", 3, 2, true, true, true, true},          {"*", 3, 2, true, true, true, true},
        {"-", 3, 2, true, false, true, true},         {"/", 3, 2, true, false, true, true},
        {"#last", 2, 1, true, false, false, true},    {"#member", 2, 2, false, false, false, true},
        {"#length", 2, 1, true, false, false, true},  {"#append", 3, 2, true, true, false, true},
        {"#insnth", 4, 3, true, true, false, true},   {"#getnth", 3, 2, true, false, false, true},
        {"#delnth", 3, 2, true, false, false, true},  {"#insLast", 3, 2, true, true, false, true},
        {"#reverse", 2, 1, true, false, false, true}, {"#subList", 2, 2, false, false, false, true},
        {"#head", 2, 1, true, false, false, true},    {"#tail", 2, 1, true, false, false, true},
        {"#flatten", 2, 1, true, false, false, true},
    };
    // Guards the loop below, which indexes rows by id up to 28. A row added or dropped fails here
    // instead of reading past the array.
    ASSERT_EQ(std::size(rows), 29u);
    for (int id = 0; id < 29; ++id) {
        const Row& r = rows[id];
        auto b = makeBuiltin(id);
        ASSERT_NE(b, nullptr) << id;
        EXPECT_EQ(b->getId(), id);
        EXPECT_STREQ(b->getName(), r.name);
        EXPECT_EQ(builtinIdByName(r.name), id);
        EXPECT_EQ(builtinArity(id), r.arity) << r.name;
        EXPECT_EQ(b->getNeedToBeBound(), r.bound) << r.name;
        EXPECT_EQ(b->canProduceOutput(), r.produce) << r.name;
        EXPECT_EQ(b->couldGrowUnlimited(), r.grow) << r.name;
        EXPECT_EQ(b->isArithmetic(), r.arith) << r.name;
        EXPECT_EQ(b->isFunctional(), r.functional) << r.name;
    }
    // Id 29 is one past the last row, so the factory gives null. A name absent from the table maps
    // to -1.
    EXPECT_EQ(makeBuiltin(29), nullptr);
    EXPECT_EQ(builtinIdByName("#nosuch"), -1);
}

// Id 8 is the "#succ" row. Three objects are registered under the same predicate index, and find
// must keep returning the first.
TEST(BuiltinRegistry, FirstObjectServesTheRunAndDestroyEmpties) {
    ATOM a("#succ", {TERM::variable(0), TERM::variable(1)}, PREDICATE_NAMES::BUILTIN);
    auto first = makeBuiltin(8);
    // The raw pointer is taken before the move, because first is empty afterwards.
    const BUILTIN_TYPE* kept = first.get();
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), std::move(first));
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(8));
    BuiltinRegistry.registerBuiltin(a.getPredIndex(), makeBuiltin(8));
    EXPECT_EQ(BuiltinRegistry.find(a.getPredIndex()), kept);
    // This call empties the registry. The second call, on an already empty registry, must leave
    // the size at 0.
    destroyBuiltins();
    EXPECT_EQ(BuiltinRegistry.size(), 0u);
    EXPECT_EQ(BuiltinRegistry.find(a.getPredIndex()), nullptr);
    destroyBuiltins();
    EXPECT_EQ(BuiltinRegistry.size(), 0u);
}
