// The widget commands (text fields, sliders, radio boxes, check boxes,
// separators, option menus, lists), setvalue and the callbacks that keep a
// record's selected position in step with the user.
#include "pelmo.h"

#include <X11/IntrinsicP.h>
#include <X11/CompositeP.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/latin1.h"

const char *const widget_type_names[W_NKINDS] = {"textfield", "slider", "radiobox", "check",
                                                 "separator", "pulldown", "list"};

namespace {

struct settings {
  int id = 0;
  const char *label = nullptr;
  char *name = nullptr;
  const char *value = nullptr;
  char **choices = nullptr;
  int nchoices = 0;
  int min = -1, max = -1;
  int scale = 0;
  bool vertical = false;
  bool hide_value = false;
  int visible = 0;
  int columns = 0;
  bool frame = false;
};

int to_int(const char *s) { return S_int_of(s); }

// True when the whole text is a decimal integer within the int range.
bool is_number(const char *s, int *v) {
  bool in_range;
  if (!S_read_int(s, v, &in_range) || !in_range) return false;
  const char *p = s;
  while (isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '-' || *p == '+') ++p;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
  return *p == '\0';
}

// The choice a value K names among count choices: K - 1 held within 0 to
// count - 1 (a K beyond the int range is held at its end first).
int position_of(const char *value, int count) {
  long long p = static_cast<long long>(to_int(value)) - 1;
  return static_cast<int>(p < 0 ? 0 : p >= count ? count - 1 : p);
}

std::string shown(const char *text) { return gr_text::to_latin1(text, strlen(text), nullptr); }

// A text field shows the Latin-1 form of the engine's text (its fonts are
// single-byte); the record keeps the text as given, so that it can be
// answered as it came.
void set_field_text(widget_info *r, Widget tf, const char *given) {
  process_free(r->given);
  r->given = process_strdup(given);
  XmTextFieldSetString(tf, const_cast<char *>(shown(given).c_str()));
}

void update_list(widget_info *w) {
  if (w->selected < 0 || w->selected >= w->nitems || w->nchildren < 2) return;
  Widget tf = w->children[1];
  std::string item = shown(w->items[w->selected]);
  XmTextFieldSetString(tf, const_cast<char *>(item.c_str()));
  XmTextPosition end = static_cast<XmTextPosition>(item.size());
  XmTextFieldSetCursorPosition(tf, end);
  XmTextFieldSetInsertionPosition(tf, end);
  XmTextFieldShowPosition(tf, end);
}

void MakePosVisible(Widget list, int p) {
  int top = 1, visible = 1;
  XtVaGetValues(list, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
  if (p < top) XmListSetPos(list, p);
  else if (p >= top + visible) XmListSetBottomPos(list, p);
}

void cb_radiobox(Widget w, XtPointer client, XtPointer call) {
  widget_info *r = static_cast<widget_info *>(client);
  auto *cs = static_cast<XmToggleButtonCallbackStruct *>(call);
  XtPointer pos = nullptr;
  XtVaGetValues(w, XmNuserData, &pos, nullptr);
  int j = static_cast<int>(reinterpret_cast<long>(pos));
  if (cs->set) r->selected = j;
  else if (r->selected == j) r->selected = -1;  // another toggle may have been set first
}

void cb_list(Widget, XtPointer client, XtPointer call) {
  widget_info *r = static_cast<widget_info *>(client);
  auto *cs = static_cast<XmListCallbackStruct *>(call);
  int p = cs->item_position;
  if (p >= 1 && p <= r->nitems) {
    r->selected = p - 1;
    update_list(r);
    MakePosVisible(r->children[0], p);
  } else {
    r->selected = -1;
  }
}

// The field holds what the list shows (the items' Latin-1 form), so typing
// is matched against that form.
void find_list_match(widget_info *r, const char *text) {
  int found = -1;
  std::vector<std::string> items;
  for (int i = 0; i < r->nitems; ++i) items.push_back(shown(r->items[i]));
  for (int i = 0; i < r->nitems && found < 0; ++i)
    if (items[i] == text) found = i;
  size_t n = strlen(text);
  for (int i = 0; i < r->nitems && found < 0; ++i)
    if (items[i].compare(0, n, text) == 0) found = i;
  if (found < 0) return;
  r->selected = found;
  XmListSelectPos(r->children[0], found + 1, True);
}

void cb_listtext(Widget w, XtPointer client, XtPointer) {
  widget_info *r = static_cast<widget_info *>(client);
  char *t = XmTextFieldGetString(w);
  find_list_match(r, t ? t : "");
  XtFree(t);
  update_list(r);
}

void cb_traverse_next(Widget w, XtPointer, XtPointer) { XmProcessTraversal(w, XmTRAVERSE_NEXT); }
void cb_traverse_tab(Widget w, XtPointer, XtPointer) { XmProcessTraversal(w, XmTRAVERSE_NEXT_TAB_GROUP); }

widget_info *new_widget_record(dialog_info *d, int kind) {
  widget_info *w = new widget_info;
  w->kind = kind;
  w->prev = d->child_last;
  if (d->child_last) d->child_last->next = w;
  else d->child_first = w;
  d->child_last = w;
  ++d->widget_count;
  return w;
}

XmString xms(const char *s) { return label_string(s); }

// In a form the record after r hangs below r's widget, or below the last
// widget before r when r has none (or at the top of the form).
void reattach_next(widget_info *r) {
  widget_info *next = r->next;
  while (next && !next->outer) next = next->next;
  if (!next) return;
  Widget above = r->outer;
  for (widget_info *p = r->prev; !above && p; p = p->prev) above = p->outer;
  if (above)
    XtVaSetValues(next->outer, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, nullptr);
  else
    XtVaSetValues(next->outer, XmNtopAttachment, XmATTACH_FORM, nullptr);
}

// A record given a new widget with the id it already has: its widgets are
// destroyed (so the dialog shows one widget for the id, not the old one under
// the new) and it starts again as a record of the new kind, its values read
// from the new widget.  Answers where the old widgets stood among the work
// area's children, -1 when they had none.
// While a record's widgets are made again, the work area puts its new
// children where the old ones stood: a form lays its children out in their
// order, so one hanging below a widget that comes after it is misplaced.
int insert_at = -1;

Cardinal order_at(Widget w) {
  CompositeWidget p = reinterpret_cast<CompositeWidget>(XtParent(w));
  Cardinal n = p->composite.num_children;
  if (insert_at < 0 || static_cast<Cardinal>(insert_at) > n) return n;
  return static_cast<Cardinal>(insert_at++);
}

int clear_record(dialog_info *d, widget_info *r, int k) {
  int at = -1;
  Widget first = r->label ? r->label : r->outer;
  CompositeWidget wa = reinterpret_cast<CompositeWidget>(d->work_area);
  for (Cardinal i = 0; first && i < wa->composite.num_children; ++i)
    if (wa->composite.children[i] == first) at = static_cast<int>(i);
  // An option menu's pull-down menu hangs in a menu shell of the work area
  // (a pop-up child, not destroyed with the menu unless it sits in a frame).
  if (r->kind == W_PULLDOWN && r->widget) {
    Widget menu = nullptr;
    XtVaGetValues(r->widget, XmNsubMenuId, &menu, nullptr);
    if (menu && XtParent(menu) && XtParent(XtParent(menu)) != r->outer) XtDestroyWidget(XtParent(menu));
  }
  Widget label = r->label, outer = r->outer;
  r->label = r->widget = r->outer = nullptr;
  // In a form nothing may stay attached to a widget that goes: the record
  // below hangs from the one above until the new widget is made.
  if (d->type == 2) reattach_next(r);
  if (label) XtDestroyWidget(label);
  if (outer) XtDestroyWidget(outer);
  delete[] r->children;
  r->children = nullptr;
  r->nchildren = 0;
  for (int i = 0; i < r->nitems; ++i) process_free(r->items[i]);
  delete[] r->items;
  r->items = nullptr;
  r->nitems = 0;
  process_free(r->given);
  r->given = nullptr;
  r->selected = 0;
  r->kind = k;
  return at;
}

void make_widget(dialog_info *d, int k, const char *cmd, settings &s) {
  widget_info *r = nullptr;
  int at = -1;
  bool reused = false;
  if (s.id > 0) r = find_widget_info(s.id);
  XtOrderProc order = nullptr;
  if (r) {
    at = clear_record(d, r, k);
    reused = true;
    if (at >= 0 && d->type == 2) {
      XtVaGetValues(d->work_area, XmNinsertPosition, &order, nullptr);
      insert_at = at;
      XtVaSetValues(d->work_area, XmNinsertPosition, order_at, nullptr);
    }
  } else {
    r = new_widget_record(d, k);
  }
  r->id = s.id;
  char ident[40];
  Widget wa = d->work_area;
  bool form = d->type == 2;

  Widget label = nullptr;
  if (s.label && *s.label && k != W_CHECK && k != W_SEPARATOR) {
    snprintf(ident, sizeof ident, "lbl%08lx", reinterpret_cast<unsigned long>(r));
    XmString t = xms(s.label);
    if (form)
      label = XtVaCreateManagedWidget(ident, xmLabelGadgetClass, wa, XmNlabelString, t, XmNalignment,
                                      XmALIGNMENT_END, XmNleftAttachment, XmATTACH_FORM, nullptr);
    else
      label = XtVaCreateManagedWidget(ident, xmLabelGadgetClass, wa, XmNlabelString, t, XmNisAligned, True,
                                      XmNentryAlignment, XmALIGNMENT_END, nullptr);
    XmStringFree(t);
  }
  r->label = label;

  char *name;
  if (s.name && *s.name) {
    name = process_strdup(s.name);
  } else {
    snprintf(ident, sizeof ident, "wid%08lx", reinterpret_cast<unsigned long>(r));
    name = process_strdup(ident);
  }
  process_free(r->name);
  r->name = name;

  Widget parent = wa, frame = nullptr;
  if (s.frame && k != W_SLIDER && k != W_SEPARATOR) {
    snprintf(ident, sizeof ident, "frame%08lx", reinterpret_cast<unsigned long>(r));
    frame = XtVaCreateManagedWidget(ident, xmFrameWidgetClass, wa, XmNshadowType, XmSHADOW_ETCHED_IN, nullptr);
    parent = frame;
  }

  // Placement: in a form, below the previous record's widget (or at the top
  // for the first), right edge to the form, left edge to the form or to the
  // label.  They go to the child of the work area (the frame when there is
  // one), the only widget the form lays out.
  std::vector<Arg> place(8);
  int np = 0;
  if (form) {
    widget_info *prev = r->prev;
    while (prev && !prev->outer) prev = prev->prev;
    if (!prev) {
      XtSetArg(place[np], XmNtopAttachment, XmATTACH_FORM); ++np;
    } else {
      XtSetArg(place[np], XmNtopAttachment, XmATTACH_WIDGET); ++np;
      XtSetArg(place[np], XmNtopWidget, prev->outer); ++np;
    }
    XtSetArg(place[np], XmNrightAttachment, XmATTACH_FORM); ++np;
    if (!label) {
      XtSetArg(place[np], XmNleftAttachment, XmATTACH_FORM); ++np;
    } else {
      XtSetArg(place[np], XmNleftAttachment, XmATTACH_WIDGET); ++np;
      XtSetArg(place[np], XmNleftWidget, label); ++np;
    }
  } else {
    XtSetArg(place[np], XmNisAligned, True); ++np;
    XtSetArg(place[np], XmNentryAlignment, XmALIGNMENT_BEGINNING); ++np;
  }
  if (frame) XtSetValues(frame, place.data(), np);
  Arg *pa = frame ? nullptr : place.data();
  int pn = frame ? 0 : np;

  auto args_with = [&](std::vector<Arg> own) {
    for (int i = 0; i < pn; ++i) own.push_back(pa[i]);
    return own;
  };
  auto arg = [](const char *n, XtArgVal v) { Arg a; XtSetArg(a, const_cast<String>(n), v); return a; };

  Widget main = nullptr;
  switch (k) {
    case W_TEXTFIELD: {
      const char *init = s.value;
      int kk;
      if (s.nchoices > 0 && s.value && is_number(s.value, &kk) && kk >= 1 && kk <= s.nchoices) init = s.choices[kk - 1];
      std::vector<Arg> a;
      std::string init_shown = init ? shown(init) : std::string();
      if (init) a.push_back(arg(XmNvalue, reinterpret_cast<XtArgVal>(init_shown.c_str())));
      a = args_with(a);
      main = XmCreateTextField(parent, r->name, a.data(), a.size());
      process_free(r->given);
      r->given = init ? process_strdup(init) : nullptr;
      XtAddCallback(main, XmNactivateCallback, frame ? cb_traverse_tab : cb_traverse_next, nullptr);
      XtManageChild(main);
      break;
    }
    case W_SLIDER: {
      int lo = s.min, hi = s.max;
      if (lo == hi) {
        if (lo == -1) lo = 0, hi = 100;
        else lo = lo / 10 * 10, hi = lo + 10;
      }
      int v;
      if (!s.value || !S_read_int(s.value, &v)) v = lo;
      if (lo < hi) v = v < lo ? lo : v > hi ? hi : v;
      std::vector<Arg> a = {arg(XmNminimum, lo), arg(XmNmaximum, hi), arg(XmNvalue, v),
                            arg(XmNorientation, s.vertical ? XmVERTICAL : XmHORIZONTAL),
                            arg(XmNshowValue, s.hide_value ? False : True)};
      if (s.scale > 0) a.push_back(arg(XmNdecimalPoints, s.scale));
      a = args_with(a);
      main = XmCreateScale(parent, r->name, a.data(), a.size());
      XtManageChild(main);
      break;
    }
    case W_SEPARATOR: {
      std::vector<Arg> a = args_with({arg(XmNorientation, s.vertical ? XmVERTICAL : XmHORIZONTAL)});
      main = XmCreateSeparatorGadget(parent, r->name, a.data(), a.size());
      XtManageChild(main);
      break;
    }
    case W_CHECK:
    case W_RADIOBOX:
    case W_PULLDOWN: {
      char *one[1];
      if (k == W_CHECK) {
        if (s.label) {
          one[0] = const_cast<char *>(s.label);
          s.choices = one;
          s.nchoices = 1;
        } else {
          s.nchoices = 0;
        }
        if (s.value) {
          r->selected = S_isyes(s.value) ? 0 : -1;
          s.value = nullptr;
        }
      }
      if (s.nchoices <= 0) {
        Warning("No 'choices' specified for '%s' command.", cmd);
        break;
      }
      if (k != W_CHECK && s.value) {
        r->selected = position_of(s.value, s.nchoices);
      }
      Widget box;
      if (k == W_PULLDOWN) {
        Widget menu = XmCreatePulldownMenu(parent, const_cast<char *>("pulldown"), nullptr, 0);
        XtVaSetValues(menu, XmNradioBehavior, True, nullptr);
        std::vector<Arg> a = {arg(XmNsubMenuId, reinterpret_cast<XtArgVal>(menu)), arg(XmNradioBehavior, True)};
        if (s.columns > 1) a.push_back(arg(XmNnumColumns, s.columns));
        a = args_with(a);
        box = XmCreateOptionMenu(parent, r->name, a.data(), a.size());
        parent = menu;
      } else {
        int cols = s.columns > 0 ? s.columns : (s.nchoices - 1) / 4 + 1;
        std::vector<Arg> a = {arg(XmNnumColumns, cols), arg(XmNresizeHeight, True), arg(XmNresizeWidth, True)};
        if (k == W_CHECK) {
          a.push_back(arg(XmNradioAlwaysOne, False));
          a.push_back(arg(XmNradioBehavior, False));
        }
        a = args_with(a);
        box = XmCreateRadioBox(parent, r->name, a.data(), a.size());
        parent = box;
      }
      delete[] r->children;
      r->children = new Widget[s.nchoices];
      r->nchildren = s.nchoices;
      for (int j = 0; j < s.nchoices; ++j) {
        char cname[24];
        snprintf(cname, sizeof cname, "choice%03d", j);
        XmString t = xms(s.choices[j]);
        Widget tb = XtVaCreateManagedWidget(
            cname, xmToggleButtonGadgetClass, parent, XmNlabelString, t, XmNset, j == r->selected ? True : False,
            XmNuserData, reinterpret_cast<XtPointer>(static_cast<long>(j)), XmNindicatorType,
            k == W_CHECK ? XmN_OF_MANY : XmONE_OF_MANY, XmNindicatorOn, k == W_PULLDOWN ? False : True, nullptr);
        XmStringFree(t);
        if (k == W_RADIOBOX) XtAddCallback(tb, XmNvalueChangedCallback, cb_radiobox, r);
        r->children[j] = tb;
      }
      if (k == W_PULLDOWN && r->selected >= 0)
        XtVaSetValues(box, XmNbuttonSet, r->selected, XmNmenuHistory, r->children[r->selected], nullptr);
      main = box;
      XtManageChild(main);
      break;
    }
    case W_LIST: {
      if (s.nchoices <= 0) {
        Warning("No 'choices' specified for '%s' command.", cmd);
        break;
      }
      r->selected = s.value ? position_of(s.value, s.nchoices) : 0;
      std::vector<Arg> a = args_with({arg(XmNresizeHeight, True), arg(XmNresizeWidth, True)});
      main = XmCreateWorkArea(parent, r->name, a.data(), a.size());
      XtManageChild(main);
      for (int i = 0; i < r->nitems; ++i) process_free(r->items[i]);
      delete[] r->items;
      r->items = new char *[s.nchoices];
      r->nitems = s.nchoices;
      std::vector<XmString> xs(s.nchoices);
      for (int i = 0; i < s.nchoices; ++i) {
        r->items[i] = process_strdup(s.choices[i]);
        xs[i] = xms(s.choices[i]);
      }
      int visible = s.visible > 0 ? s.visible : s.nchoices < 10 ? s.nchoices : 10;
      XmString selected = xs[r->selected];
      Arg la[] = {arg(XmNvisibleItemCount, visible), arg(XmNlistSizePolicy, XmRESIZE_IF_POSSIBLE),
                  arg(XmNselectionPolicy, XmSINGLE_SELECT), arg(XmNscrollBarDisplayPolicy, XmAS_NEEDED),
                  arg(XmNitemCount, s.nchoices), arg(XmNitems, reinterpret_cast<XtArgVal>(xs.data())),
                  arg(XmNselectedItemCount, 1), arg(XmNselectedItems, reinterpret_cast<XtArgVal>(&selected))};
      Widget list = XmCreateScrolledList(main, const_cast<char *>("list"), la, XtNumber(la));
      XtAddCallback(list, XmNsingleSelectionCallback, cb_list, r);
      XtManageChild(list);
      for (XmString x : xs) XmStringFree(x);
      std::string item = shown(r->items[r->selected]);
      Widget tf = XtVaCreateManagedWidget(r->name, xmTextFieldWidgetClass, main, XmNvalue, item.c_str(), nullptr);
      XtAddCallback(tf, XmNactivateCallback, cb_listtext, r);
      XtAddCallback(tf, XmNactivateCallback, cb_traverse_tab, nullptr);
      delete[] r->children;
      r->children = new Widget[2]{list, tf};
      r->nchildren = 2;
      XmListSelectPos(list, r->selected + 1, False);
      XmListSetPos(list, r->selected + 1);
      break;
    }
  }
  if (main) {
    r->widget = main;
    r->outer = frame ? frame : main;
    if (label && form)
      XtVaSetValues(label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, r->outer, XmNbottomAttachment,
                    XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, r->outer, nullptr);
  } else if (frame) {
    XtDestroyWidget(frame);  // an empty frame left for a widget that could not be made
  }
  if (!reused) return;
  if (form) {
    if (order) XtVaSetValues(d->work_area, XmNinsertPosition, order, nullptr);
    insert_at = -1;
    reattach_next(r);
  } else if (at >= 0) {
    // back where the old widgets stood in the row-column work area
    if (label) XtVaSetValues(label, XmNpositionIndex, at++, nullptr);
    if (r->outer) XtVaSetValues(r->outer, XmNpositionIndex, at, nullptr);
  }
}

}  // namespace

void free_widget_info(widget_info *w) {
  process_free(w->name);
  process_free(w->given);
  delete[] w->children;
  for (int i = 0; i < w->nitems; ++i) process_free(w->items[i]);
  delete[] w->items;
  delete w;
}

int process_cmd_widget(const char *cmd, const char *argtext) {
  dialog_info *d = global_info.current;
  if (!d) {
    Warning("No dialog selected.");
    return 1;
  }
  if (!d->work_area) {
    Warning("Dialog has no work area");
    return 1;
  }
  int k = S_process_match(cmd, widget_type_names, W_NKINDS);
  int count;
  char **tok;
  S_process_tokenize(argtext, &count, &tok);
  settings s;
  bool bad = false;
  for (int i = 0; i < count && !bad; ++i) {
    const char *t = tok[i];
    bool slider = k == W_SLIDER;
    auto need_arg = [&]() {
      if (i + 1 < count) return tok[++i];
      Warning("Arg required for '%s %s' command.", cmd, t);
      bad = true;
      return static_cast<char *>(nullptr);
    };
    if (strcmp(t, "label") == 0) { if (const char *v = need_arg()) s.label = v; }
    else if (strcmp(t, "value") == 0) { if (const char *v = need_arg()) s.value = v; }
    else if (strcmp(t, "name") == 0) {
      if (const char *v = need_arg()) { process_free(s.name); s.name = S_process_xize_name(v); }
    }
    else if (strcmp(t, "id") == 0) {
      if (const char *v = need_arg()) {
        bool in_range;
        S_read_int(v, &s.id, &in_range);
        // Held at the end, an id beyond the range would name another widget
        // (4294967297 wrapped to 1 and replaced widget 1).
        if (!in_range) { Error("Bad widget id '%s'", v); bad = true; }
      }
    }
    else if (strcmp(t, "min") == 0) { if (const char *v = need_arg()) s.min = to_int(v); }
    else if (strcmp(t, "max") == 0) { if (const char *v = need_arg()) s.max = to_int(v); }
    else if (strcmp(t, "noframe") == 0) s.frame = false;
    else if (strcmp(t, "frame") == 0) s.frame = true;
    else if (strcmp(t, "height") == 0) { if (const char *v = need_arg()) s.visible = to_int(v); }
    else if (strcmp(t, "width") == 0 || (strcmp(t, "ncolumns") == 0 && (k == W_RADIOBOX || k == W_PULLDOWN))) {
      if (const char *v = need_arg()) s.columns = to_int(v);
    }
    else if (strcmp(t, "choices") == 0) {
      s.choices = nullptr;
      s.nchoices = 0;
      if (i + 1 >= count) { Warning("Choices required for '%s %s' command.", cmd, t); continue; }
      const char *ct = tok[++i];
      int n = to_int(ct);
      if (n < 0) { Warning("Bad value for '%s %s' count.", cmd, ct); continue; }
      if (n > count - i - 1) { Warning("Choice count(%d) too big for arg count(%d)", n, count); continue; }
      s.choices = tok + i + 1;
      s.nchoices = n;
      i += n;
    }
    else if (strcmp(t, "vertical") == 0 && (slider || k == W_SEPARATOR)) s.vertical = true;
    else if (strcmp(t, "horizontal") == 0 && slider) s.vertical = false;
    else if (strcmp(t, "scale") == 0 && slider) { if (const char *v = need_arg()) s.scale = to_int(v); }
    else if (strcmp(t, "noshowvalue") == 0 && slider) s.hide_value = true;
    else if (strcmp(t, "showvalue") == 0 && slider) s.hide_value = false;
    else {
      Error("Bad command: \"%s %s\"", cmd, t);
      bad = true;
    }
  }
  if (!bad) make_widget(d, k, cmd, s);
  process_free(s.name);
  S_process_tokenize_free(count, tok);
  return bad ? 1 : 0;
}

int process_cmd_setval(const char *cmd, const char *argtext) {
  int count;
  char **tok;
  S_process_tokenize(argtext, &count, &tok);
  const char *value = nullptr;
  int id = 0;
  bool bad = false;
  for (int i = 0; i < count && !bad; ++i) {
    const char *t = tok[i];
    if (strcmp(t, "value") == 0 && i + 1 < count) {
      value = tok[++i];
      if (static_cast<unsigned char>(value[0]) == 0xFF) {
        S_process_tokenize_free(count, tok);
        return 0;
      }
    } else if (strcmp(t, "id") == 0 && i + 1 < count) {
      bool in_range;
      S_read_int(tok[++i], &id, &in_range);
      if (!in_range) {  // no widget has it; held at the end it would name another
        Error("Bad widget id '%s'", tok[i]);
        S_process_tokenize_free(count, tok);
        return 1;
      }
    } else {
      Error("Bad command: \"%s %s\"", cmd, t);
      bad = true;
    }
  }
  int result = bad ? 1 : 0;
  if (id > 0) {
    widget_info *w = global_info.current ? find_widget_info(id) : nullptr;
    if (!global_info.current) {
      Warning("No dialog selected.");
      result = 1;
    } else if (!w) {
      Error("Bad widget ID: %d\n", id);
      result = 1;
    } else if (w->widget || w->kind == W_SEPARATOR) {
      bool has = value && *value;
      int number = 0;
      // Sliders, radio boxes, option menus and lists take a number; a value
      // that is none (NA, a word) changes nothing rather than moving to the
      // first choice.
      bool numeric = w->kind == W_SLIDER || w->kind == W_RADIOBOX || w->kind == W_PULLDOWN || w->kind == W_LIST;
      if (numeric && has && !S_read_int(value, &number)) {
        Warning("Widget %d(%s) takes a number, not '%s'.", id, widget_type_names[w->kind], value);
        has = false;
        result = 1;
      }
      switch (w->kind) {
        case W_TEXTFIELD:
          if (value) set_field_text(w, w->widget, value);
          break;
        case W_SLIDER:
          if (has) {
            int lo = 0, hi = 0;
            XtVaGetValues(w->widget, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
            XmScaleSetValue(w->widget, number < lo ? lo : number > hi ? hi : number);
          }
          break;
        case W_CHECK: {
          bool yes = S_isyes(value);
          w->selected = yes ? 0 : -1;
          if (w->nchildren > 0) XmToggleButtonGadgetSetState(w->children[0], yes, False);
          break;
        }
        case W_SEPARATOR:
          if (has) Warning("Widget %d(%s) doesn't accept new values.\n", id, widget_type_names[w->kind]);
          break;
        case W_RADIOBOX:
        case W_PULLDOWN:
          if (has && w->nchildren > 0) {
            int p = position_of(value, w->nchildren);
            if (p != w->selected) {
              XmToggleButtonGadgetSetState(w->children[p], True, False);
              if (w->selected >= 0 && w->selected < w->nchildren)
                XmToggleButtonGadgetSetState(w->children[w->selected], False, False);
              w->selected = p;
              if (w->kind == W_PULLDOWN)
                XtVaSetValues(w->widget, XmNbuttonSet, p, XmNmenuHistory, w->children[p], nullptr);
            }
          }
          break;
        case W_LIST:
          if (has && w->nitems > 0) {
            int p = position_of(value, w->nitems);
            if (p != w->selected) {
              w->selected = p;
              XmListSelectPos(w->children[0], p + 1, False);
              MakePosVisible(w->children[0], p + 1);
              update_list(w);
            }
          }
          break;
      }
    }
  }
  S_process_tokenize_free(count, tok);
  return result;
}

std::string field_reply(const char *given, const char *field) {
  if (!given) given = "";
  // The given text character by character: where each begins, and what the
  // field shows for it.
  const unsigned char *b = reinterpret_cast<const unsigned char *>(given);
  size_t n = strlen(given);
  std::vector<size_t> start;
  std::string show;
  bool latin1 = false;  // bytes that are no UTF-8: the engine's text is Latin-1
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len = utf8::next_char(b + i, n - i, &cp);
    start.push_back(i);
    if (len == 0) {
      show += static_cast<char>(b[i]);
      latin1 = true;
      len = 1;
    } else {
      show += cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    i += len;
  }
  start.push_back(n);
  std::string now(field);
  if (now == show) return given;
  // The characters the user left at either end keep their given bytes (a
  // character beyond Latin-1 shows as '?' but comes back as itself); what
  // was typed in between comes as UTF-8, or as Latin-1 bytes in a text
  // that was Latin-1.
  size_t most = std::min(show.size(), now.size()), pre = 0, post = 0;
  while (pre < most && show[pre] == now[pre]) ++pre;
  while (post < most - pre && show[show.size() - 1 - post] == now[now.size() - 1 - post]) ++post;
  std::string out(given, start[pre]);
  for (size_t i = pre; i < now.size() - post; ++i) {
    unsigned char c = static_cast<unsigned char>(now[i]);
    if (c < 0x80 || latin1) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.append(given + start[show.size() - post], n - start[show.size() - post]);
  return out;
}

void return_field_text(widget_info *w) {
  char *t = XmTextFieldGetString(w->widget);
  S_process_returnstr(field_reply(w->given, t ? t : "").c_str());
  XtFree(t);
}

XmString label_string(const char *text) {
  std::string shown = gr_text::to_latin1(text, std::strlen(text), nullptr);
  // A tab becomes a tab component, which a label without tab stops draws as
  // nothing ("a\tb" showed "ab"): it is shown as a blank.
  for (char &c : shown)
    if (c == '\t') c = ' ';
  return XmStringCreateLocalized(const_cast<char *>(shown.c_str()));
}
