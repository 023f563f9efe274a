// The naive design the catalogue is measured against: a plain singly linked
// chain behind a head node, kept in code order by walking from the head on
// every insertion, every positional fetch and every look-up.
#pragma once

#include <memory>
#include <string_view>

#include "procedures/procedure_record.h"

namespace zor::bench {

class NaiveChain {
public:
    NaiveChain();
    ~NaiveChain();
    NaiveChain(const NaiveChain&) = delete;
    NaiveChain& operator=(const NaiveChain&) = delete;

    int Count() const { return count_; }
    void Insert(const ProcedureRecord& record);
    bool FindByCode(ProcedureRecord& record) const;
    bool Get(ProcedureRecord& record, int n) const;

    // The same file format and file services as the program's catalogue.
    void Load(std::string_view fileName);
    void Save(std::string_view fileName) const;

private:
    struct Node {
        ProcedureRecord record;
        Node* next = nullptr;
    };
    Node head_;
    int count_ = 0;
};

}  // namespace zor::bench
