// The widget commands (text fields, sliders, radio boxes, check boxes,
// separators, option menus, lists), setvalue and the callbacks that keep a
// record's selected position in step with the user.
#include "pelmo.h"

#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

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

int to_int(const char *s) { return static_cast<int>(strtol(s, nullptr, 10)); }

// True when the whole text is a decimal integer.
bool is_number(const char *s, int *v) {
  char *end;
  long x = strtol(s, &end, 10);
  if (end == s || *end) return false;
  *v = static_cast<int>(x);
  return true;
}

void update_list(widget_info *w) {
  if (w->selected < 0 || w->selected >= w->nitems || w->nchildren < 2) return;
  Widget tf = w->children[1];
  const char *item = w->items[w->selected];
  XmTextFieldSetString(tf, const_cast<char *>(item));
  XmTextPosition end = static_cast<XmTextPosition>(strlen(item));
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

void find_list_match(widget_info *r, const char *text) {
  int found = -1;
  for (int i = 0; i < r->nitems && found < 0; ++i)
    if (strcmp(r->items[i], text) == 0) found = i;
  size_t n = strlen(text);
  for (int i = 0; i < r->nitems && found < 0; ++i)
    if (strncmp(r->items[i], text, n) == 0) found = i;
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

void make_widget(dialog_info *d, int k, const char *cmd, settings &s) {
  widget_info *r = nullptr;
  if (s.id > 0) r = find_widget_info(s.id);
  if (!r) r = new_widget_record(d, k);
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
      if (init) a.push_back(arg(XmNvalue, reinterpret_cast<XtArgVal>(init)));
      a = args_with(a);
      main = XmCreateTextField(parent, r->name, a.data(), a.size());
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
      if (!s.value || !is_number(s.value, &v)) v = lo;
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
        int kk = to_int(s.value) - 1;
        r->selected = kk < 0 ? 0 : kk >= s.nchoices ? s.nchoices - 1 : kk;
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
      int sel = s.value ? to_int(s.value) - 1 : 0;
      r->selected = sel < 0 ? 0 : sel >= s.nchoices ? s.nchoices - 1 : sel;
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
      Widget tf = XtVaCreateManagedWidget(r->name, xmTextFieldWidgetClass, main, XmNvalue, r->items[r->selected],
                                          nullptr);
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
  if (!main) return;
  r->widget = main;
  r->outer = frame ? frame : main;
  if (label && form)
    XtVaSetValues(label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, r->outer, XmNbottomAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, r->outer, nullptr);
}

}  // namespace

void free_widget_info(widget_info *w) {
  process_free(w->name);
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
    else if (strcmp(t, "id") == 0) { if (const char *v = need_arg()) s.id = to_int(v); }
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
      id = to_int(tok[++i]);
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
      switch (w->kind) {
        case W_TEXTFIELD:
          if (value) XmTextFieldSetString(w->widget, const_cast<char *>(value));
          break;
        case W_SLIDER:
          if (has) {
            int lo = 0, hi = 0;
            XtVaGetValues(w->widget, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
            int v = to_int(value);
            XmScaleSetValue(w->widget, v < lo ? lo : v > hi ? hi : v);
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
            int p = to_int(value) - 1;
            p = p < 0 ? 0 : p >= w->nchildren ? w->nchildren - 1 : p;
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
            int p = to_int(value) - 1;
            p = p < 0 ? 0 : p >= w->nitems ? w->nitems - 1 : p;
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

XmString label_string(const char *text) {
  std::string shown = gr_text::to_latin1(text, std::strlen(text), nullptr);
  return XmStringCreateLocalized(const_cast<char *>(shown.c_str()));
}
