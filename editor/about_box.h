// The About box.
#pragma once

class QWidget;

// Shows dialog "About TslEdit" modally over parent.
void show_about(QWidget *parent);
