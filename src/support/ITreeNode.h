#pragma once

#include <string>

// One node of a tree view, as the collections see it. The window implements it over its own tree
// widget; the collections only hold node pointers and never free them directly.
//
// Lifetime contract: a node lives until Delete() is called on it or on one of its ancestors. Whoever
// clears a whole tree in the view must first detach the collections shown in it
// (TuCollection::AttachTreeNode(nullptr)), so that no item keeps a pointer to a freed node.
class ITreeNode
{
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetImageIndex(int index) = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual void* Data() const = 0;
    virtual void SetData(void* data) = 0;
    // Appends a child node carrying the text and the data; the tree owns it.
    virtual ITreeNode* AddChild(const std::string& text, void* data) = 0;
    // Removes the node and its children from the tree and frees them; the pointer is invalid afterwards.
    virtual void Delete() = 0;

protected:
    // Freed only by Delete().
    virtual ~ITreeNode() = default;
};
