// SPDX-License-Identifier: EUPL-1.2
// The messages of a list's blocks as they are written, in input order, for the page and for
// Node's tributello-batch alike: the row stage names, in each block, the first number that tells
// another decimal separator than the one given, and the run names only the first of all, as the
// tool's writer does.

// `named` says whether a block before named one; gives the block's messages to write and whether
// one is named now.
export function writtenMessages(messages, named) {
    const kept = messages.filter((m) => !(m.disagreeing && named));
    return { messages: kept, named: named || kept.some((m) => m.disagreeing) };
}
