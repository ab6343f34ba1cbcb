// Dialog records and the dialog command: creating, showing, waiting for a
// button, reading the values back, hiding and destroying dialogs.
#include "pelmo.h"

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/device/latin1.h"

namespace {

const char *const dialog_type_names[] = {"UNSET", "yesno", "form", "rowcol"};
const char *const default_buttons[] = {"OK", "Cancel"};

// Handles count up from 1 and are never given twice, so a handle the engine
// kept for a dialog it destroyed names no dialog afterwards, even when the
// record of a newer dialog lies where the old one did.
unsigned long last_handle = 0;

unsigned long handle_of(dialog_info *d) { return d ? d->handle : 0; }

void return_handle(unsigned long h) {
  char t[32];
  snprintf(t, sizeof t, "%lu", h);
  S_process_returnstr(t);
}

void cb_dialog_popup(Widget, XtPointer client, XtPointer) { static_cast<dialog_info *>(client)->displayed = true; }
void cb_dialog_popdown(Widget, XtPointer client, XtPointer) { static_cast<dialog_info *>(client)->displayed = false; }

void cb_dialog_button(Widget w, XtPointer client, XtPointer) {
  dialog_info *d = static_cast<dialog_info *>(client);
  if (d->trigger != -1) return;
  d->trigger = 1;
  // The label as the engine gave it (the button shows its Latin-1 form).
  XtPointer given = nullptr;
  XtVaGetValues(w, XmNuserData, &given, nullptr);
  if (given) {
    S_process_returnstr(static_cast<const char *>(given));
    return;
  }
  XmString label = nullptr;
  XtVaGetValues(w, XmNlabelString, &label, nullptr);
  char *text = label ? static_cast<char *>(XmStringUnparse(label, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                          XmOUTPUT_ALL))
                     : nullptr;
  S_process_returnstr(text);
  if (text) XtFree(text);
  if (label) XmStringFree(label);
}

void cb_free_label(Widget, XtPointer client, XtPointer) { process_free(client); }

void cb_wm_delete(Widget, XtPointer client, XtPointer) {
  dialog_info *d = static_cast<dialog_info *>(client);
  if (d->trigger == -1) {
    d->trigger = 1;
    S_process_returnstr("DeleteWindow");
  }
  XtPopdown(d->shell);
}

dialog_info *new_dialog_info() {
  dialog_info *d = new dialog_info;
  d->handle = ++last_handle;
  d->inuse = true;
  d->next = global_info.head;
  if (global_info.head) global_info.head->prev = d;
  global_info.head = d;
  global_info.current = d;
  return d;
}

void free_dialog_info(dialog_info *d) {
  d->inuse = false;
  process_free(d->name);
  for (widget_info *w = d->child_first; w;) {
    widget_info *n = w->next;
    free_widget_info(w);
    w = n;
  }
  if (d->prev) d->prev->next = d->next;
  else global_info.head = d->next;
  if (d->next) d->next->prev = d->prev;
  delete d;
}

void build_dialog(dialog_info *d, const char *title, char **labels, int nlabels) {
  char name[40];
  const char *shell_name = d->name;
  if (!shell_name) {
    snprintf(name, sizeof name, "dlg%08lx", handle_of(d));
    shell_name = name;
  }
  Arg args[4];
  int n = 0;
  // The window manager reads the title as Latin-1 text.
  std::string shown_title = title ? gr_text::to_latin1(title, strlen(title), nullptr) : std::string();
  if (title) { XtSetArg(args[n], XmNtitle, shown_title.c_str()); ++n; }
  XtSetArg(args[n], XmNallowShellResize, True); ++n;
  // The close request is answered by cb_wm_delete, which pops the shell down.
  XtSetArg(args[n], XmNdeleteResponse, XmDO_NOTHING); ++n;
  d->shell = XtCreatePopupShell(shell_name, topLevelShellWidgetClass, global_info.top, args, n);
  XtAddCallback(d->shell, XmNpopupCallback, cb_dialog_popup, d);
  XtAddCallback(d->shell, XmNpopdownCallback, cb_dialog_popdown, d);
  Atom del = XmInternAtom(XtDisplay(d->shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
  if (del != None) XmAddWMProtocolCallback(d->shell, del, cb_wm_delete, d);

  d->container = XtVaCreateManagedWidget("container", xmFormWidgetClass, d->shell, nullptr);
  d->button_area = XtVaCreateManagedWidget(
      "buttonArea", xmRowColumnWidgetClass, d->container, XmNorientation, XmHORIZONTAL, XmNpacking, XmPACK_COLUMN,
      XmNisAligned, True, XmNentryAlignment, XmALIGNMENT_CENTER, XmNbottomAttachment, XmATTACH_FORM,
      XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  for (int i = 0; i < nlabels; ++i) {
    char *x = S_process_xize_name(labels[i]);
    size_t len = strlen(x) + 8;
    char *bname = static_cast<char *>(process_alloc(len, 1));
    snprintf(bname, len, "button%s", x);
    XmString s = label_string(labels[i]);
    char *given = process_strdup(labels[i]);
    Widget b = XtVaCreateManagedWidget(bname, xmPushButtonWidgetClass, d->button_area, XmNlabelString, s,
                                       XmNuserData, static_cast<XtPointer>(given), nullptr);
    XtAddCallback(b, XmNdestroyCallback, cb_free_label, given);
    XtAddCallback(b, XmNactivateCallback, cb_dialog_button, d);
    XmStringFree(s);
    process_free(bname);
    process_free(x);
  }
  if (d->type == 2) {
    d->work_area = XtVaCreateManagedWidget(
        "workArea", xmFormWidgetClass, d->container, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
        XmATTACH_WIDGET, XmNbottomWidget, d->button_area, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
        XmATTACH_FORM, nullptr);
  } else if (d->type == 3) {
    d->work_area = XtVaCreateManagedWidget(
        "workArea", xmRowColumnWidgetClass, d->container, XmNorientation, XmVERTICAL, XmNresizeHeight, True,
        XmNresizeWidth, True, XmNisAligned, True, XmNentryAlignment, XmALIGNMENT_BEGINNING, XmNtopAttachment,
        XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, d->button_area, XmNleftAttachment,
        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
  }
}

// Wakes the wait for a button once a second, so that the display is asked
// to answer (the XSync of the loop) even when nothing happens.
void ask_display(XtPointer flag, XtIntervalId *) {
  *static_cast<bool *>(flag) = false;
}

void wait_for_trigger(dialog_info *d) {
  d->trigger = -1;
  // The user may take as long as they like: the wait itself has no limit,
  // but each look at the display has the ten seconds a frozen server
  // does not meet.
  server_deadline_off unlimited;
  bool timer_set = false;
  XtIntervalId timer = 0;
  while (d->trigger == -1) {
    if (!timer_set) {
      timer = XtAppAddTimeOut(global_info.app, 1000, ask_display, &timer_set);
      timer_set = true;
    }
    XtAppProcessEvent(global_info.app, XtIMAll);
    server_deadline deadline;
    XSync(XtDisplay(global_info.top), False);
  }
  if (timer_set) XtRemoveTimeOut(timer);
  d->trigger = 0;
}

// A dialog whose getbutton waits must stay as it is until a button answers.
bool refuse_if_waiting(dialog_info *d) {
  if (d->trigger != -1) return false;
  Warning("Dialog is waiting for a button.");
  return true;
}

dialog_info *need_current() {
  if (!global_info.current) Warning("No dialog selected.");
  return global_info.current;
}

}  // namespace

widget_info *find_widget_info(int id) {
  if (!global_info.current) return nullptr;
  for (widget_info *w = global_info.current->child_first; w; w = w->next)
    if (w->id == id) return w;
  return nullptr;
}

void return_widget_value(widget_info *w) {
  switch (w->kind) {
    case W_TEXTFIELD:
      return_field_text(w);
      break;
    case W_SLIDER: {
      int v = 0;
      XmScaleGetValue(w->widget, &v);
      return_int(v);
      break;
    }
    case W_RADIOBOX:
    case W_LIST:
      return_int(w->selected + 1);
      break;
    case W_CHECK:
      S_process_returnstr(w->nchildren > 0 && XmToggleButtonGadgetGetState(w->children[0]) ? "T" : "F");
      break;
    case W_SEPARATOR:
      S_process_returnstr("separator");
      break;
    case W_PULLDOWN: {
      Widget h = nullptr;
      XtVaGetValues(w->widget, XmNmenuHistory, &h, nullptr);
      XtPointer pos = nullptr;
      if (h) XtVaGetValues(h, XmNuserData, &pos, nullptr);
      return_int(h ? reinterpret_cast<long>(pos) + 1 : 0);
      break;
    }
  }
}

int process_cmd_dialog(const char *, const char *argtext) {
  int count;
  char **tok;
  S_process_tokenize(argtext, &count, &tok);
  bool creating = false, failed = false;
  const char *title = nullptr;
  char **labels = const_cast<char **>(default_buttons);
  int nlabels = 2;
  dialog_info *d = nullptr;
  for (int i = 0; i < count && !failed; ++i) {
    const char *t = tok[i];
    bool last = i + 1 >= count;
    if (strcmp(t, "new") == 0) {
      d = new_dialog_info();
      creating = true;
    } else if (creating && strcmp(t, "type") == 0) {
      if (last) { Warning("Arg required for 'dialog type' command."); failed = true; break; }
      const char *nm = tok[++i];
      d->type = S_process_match(nm, dialog_type_names, 4);
      if (d->type < 1) Warning("Bad dialog type: %s", nm);
    } else if (creating && strcmp(t, "label") == 0) {
      if (last) { Warning("Arg required for 'dialog label' command."); failed = true; break; }
      title = tok[++i];
    } else if (creating && strcmp(t, "name") == 0) {
      if (last) { Warning("Arg required for 'dialog name' command."); failed = true; break; }
      const char *nm = tok[++i];
      if (*nm) {
        process_free(d->name);
        d->name = S_process_xize_name(nm);
      }
    } else if (creating && strcmp(t, "buttons") == 0) {
      if (last) { Warning("Args required for 'dialog buttons' command."); failed = true; break; }
      int n = S_int_of(tok[++i]);
      if (n < 0) {
        Warning("Bad value for 'dialog buttons' count.");
        continue;
      }
      if (n > count - i - 1) {
        Warning("Button count(%d) too big for arg count(%d)", n, count);
        failed = true;
        break;
      }
      labels = tok + i + 1;
      nlabels = n;
      i += n;
    } else if (strcmp(t, "current") == 0) {
      return_handle(handle_of(global_info.current));
    } else if (strcmp(t, "setcurrent") == 0) {
      if (last) {
        return_handle(handle_of(global_info.current));
        continue;
      }
      const char *h = tok[++i];
      char *end;
      unsigned long v = strtoul(h, &end, 10);
      if (end == h) { S_process_returnstr("-1"); continue; }
      if (v == 0) continue;
      dialog_info *found = nullptr;
      for (dialog_info *e = global_info.head; e; e = e->next)
        if (handle_of(e) == v) found = e;
      if (found) {
        global_info.current = found;
        return_handle(v);
      } else {
        S_process_returnstr("-1");
      }
    } else if (strcmp(t, "post") == 0) {
      dialog_info *c = need_current();
      if (!c) { failed = true; break; }
      if (!c->shell) { Warning("Dialog has no work area"); failed = true; break; }
      if (c->type == 3 && c->work_area) XtVaSetValues(c->work_area, XmNnumColumns, c->widget_count, nullptr);
      XtPopup(c->shell, XtGrabNone);
    } else if (strcmp(t, "getbutton") == 0) {
      dialog_info *c = need_current();
      if (!c) { failed = true; break; }
      if (!c->displayed) { Warning("Dialog is not displayed."); failed = true; break; }
      if (refuse_if_waiting(c)) { failed = true; break; }
      wait_for_trigger(c);
    } else if (strcmp(t, "unpost") == 0) {
      dialog_info *c = need_current();
      if (!c) { failed = true; break; }
      if (refuse_if_waiting(c)) { failed = true; break; }
      if (c->shell) XtPopdown(c->shell);
    } else if (strcmp(t, "destroy") == 0) {
      dialog_info *c = need_current();
      if (!c) { failed = true; break; }
      if (refuse_if_waiting(c)) { failed = true; break; }
      if (c->shell) {
        XtRemoveAllCallbacks(c->shell, XmNpopdownCallback);
        XtRemoveAllCallbacks(c->shell, XmNpopupCallback);
        XtDestroyWidget(c->shell);
      }
      if (d == c) d = nullptr, creating = false;
      free_dialog_info(c);
      global_info.current = nullptr;
    } else if (strcmp(t, "getvalues") == 0) {
      dialog_info *c = need_current();
      if (!c) { failed = true; break; }
      dump_dialog_info(c);
      for (widget_info *w = c->child_first; w; w = w->next) {
        if (!w->widget || w->kind == W_SEPARATOR) continue;
        return_int(w->id);
        return_widget_value(w);
      }
      S_process_returnstr("-1");
    } else if (strcmp(t, "getvalue") == 0) {
      dialog_info *c = global_info.current;
      if (!c) { Error("No dialog selected."); S_process_returnstr("-1"); failed = true; break; }
      if (last) { Error("Arg required for 'dialog getvalue' command."); S_process_returnstr("-1"); failed = true; break; }
      const char *idt = tok[++i];
      int id = S_int_of(idt);
      if (id < 1) { Error("Bad widget id '%s'", idt); failed = true; break; }
      dump_dialog_info(c);
      widget_info *found = nullptr;
      for (widget_info *w = c->child_first; w && !found; w = w->next)
        if (w->widget && w->id == id) found = w;
      if (!found) { S_process_returnstr("-1"); failed = true; break; }
      return_int(found->id);
      return_widget_value(found);
    } else {
      Warning("Bad 'dialog' command: '%s'", t);
      global_info.current = nullptr;
      failed = true;
      break;
    }
  }
  if (creating && !failed && d) build_dialog(d, title, labels, nlabels);
  S_process_tokenize_free(count, tok);
  return failed ? 1 : 0;
}
