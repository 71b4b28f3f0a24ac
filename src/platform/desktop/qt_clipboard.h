/*
 * Declares the clipboard port's implementation over Qt's application clipboard.
 */
#pragma once

#include "platform_layer.h"

#include "ports/clipboard.h"

// The desktop clipboard.
class QtClipboard : public Clipboard {
public:
    void setText(const QString &text) override;
};
