/*
 * Builds the dialog on the stack and runs it until it is closed; the widgets in its layout become
 * its children, so they are destroyed with it on return.
 */
#include "editor/about_box.h"

#include "editor/editor_resources.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

void show_about(QWidget *parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(about_caption);
  QVBoxLayout *layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(app_title));
  layout->addWidget(new QLabel(about_version));
  QDialogButtonBox *ok = new QDialogButtonBox(QDialogButtonBox::Ok);
  QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(ok);
  dialog.exec();
}
