#include "tools/TfSVPGraph.h"

TfSVPGraph* fSVPGraph = nullptr;

TfSVPGraph::TfSVPGraph(QWidget* parent) : nvs::FormBase<QWidget>(parent, Qt::Window) {
    setObjectName(QStringLiteral("fSVPGraph"));
    setWindowTitle(QStringLiteral("SVP Profile Graph - Drag Points or Lasso Select"));
    resize(400, 300);
}

void TfSVPGraph::FormCreate() {}
