/*
 * Keeps records in a singly linked chain in code order, where insertion, look-up and positional
 * fetch each walk from the head node, whose own record is unused.
 */
#include "naive_chain.h"

#include "procedures/procedure_list.h"
#include "runtime/files.h"

namespace zor::bench {

NaiveChain::NaiveChain() = default;

// The next pointer is read before the node is deleted; the head is a member and is not freed here.
NaiveChain::~NaiveChain() {
    Node* n = head_.next;
    while (n != nullptr) {
        Node* next = n->next;
        delete n;
        n = next;
    }
}

void NaiveChain::Insert(const ProcedureRecord& record) {
    // Stops before the first larger code, so an equal code goes in after those already there.
    Node* at = &head_;
    while (at->next != nullptr && !CodeLess(record.Code, at->next->record.Code)) at = at->next;
    at->next = new Node{record, at->next};
    ++count_;
}

bool NaiveChain::FindByCode(ProcedureRecord& record) const {
    for (const Node* n = head_.next; n != nullptr; n = n->next) {
        if (n->record.Code == record.Code) {
            record = n->record;
            return true;
        }
    }
    record = ProcedureRecord{};
    return false;
}

// Positions count from 1; outside the chain the record is left untouched.
bool NaiveChain::Get(ProcedureRecord& record, int n) const {
    const Node* at = head_.next;
    for (int i = 1; at != nullptr && i < n; ++i) at = at->next;
    if (n < 1 || at == nullptr) return false;
    record = at->record;
    return true;
}

void NaiveChain::Load(std::string_view fileName) {
    RecordFile file;
    OpenRecordFile(file, fileName, kProcedureRecordSize);
    ProcedureImage image{};
    while (!AtFileEnd(file)) {
        ReadRecord(file, image);
        Insert(DecodeProcedure(image));
    }
    CloseFile(file);
}

void NaiveChain::Save(std::string_view fileName) const {
    RecordFile file;
    CreateRecordFile(file, fileName, kProcedureRecordSize);
    ProcedureRecord record;
    // Each Get walks from the head again, which makes saving quadratic.
    for (int i = 1; i <= count_; ++i) {
        Get(record, i);
        WriteRecord(file, EncodeProcedure(record));
    }
    CloseFile(file);
}

}  // namespace zor::bench
