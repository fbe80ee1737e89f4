// Drop-down lists that a wheel turned over them in passing never change.
#pragma once

class QComboBox;

// The list changes only through its open list, a click or the keys: a wheel
// over the closed list is dropped, focused or not.
void IgnoreWheel(QComboBox* list);
