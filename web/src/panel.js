// The effect's settings panel, built from the control and data tables the
// module handed to the toolkit: the controls in the module's order, each
// labelled with the module's own label, in a widget that fits its control
// type. Values are those the get callback shows; an edit goes through the set
// callback at once, and the panel then shows what the module shows.
const sliderRange = { min: 0, max: 180 };
// What an "integer" control's data holds: a signed 32-bit whole number.
const intLimits = { min: -2147483648, max: 2147483647 };

// A number nudged by `steps` as drag and wheel change it: integers by 1,
// other numbers by a hundredth of their size (at least 0.01), within what
// the control's data holds.
function nudged(value, steps, integer) {
  if (integer) return Math.min(intLimits.max, Math.max(intLimits.min, Math.round(value) + Math.round(steps)));
  const unit = Math.max(Math.abs(value) * 0.01, 0.01);
  const next = Number((value + steps * unit).toPrecision(6));
  return Number.isFinite(next) ? next : value;
}

function numberText(value) {
  return typeof value === 'number' ? String(value) : String(value ?? '');
}

export class PanelView {
  constructor(form, api, onEdited, onError) {
    this.form = form;
    this.api = api;
    this.onEdited = onEdited;
    this.onError = onError;
    this.effect = null;
    this.widgets = new Map(); // id -> { control, show(value) }
    // Edits made, for undo and redo: each enters its earlier (or later)
    // value through the set callback again, as a user would.
    this.done = [];
    this.undone = [];
    this.onHistory = () => {};
    form.addEventListener('submit', (event) => event.preventDefault());
  }

  async load(effect) {
    this.effect = effect;
    const panel = await this.api.panel(effect);
    this.#build(panel.controls);
  }

  #build(controls) {
    this.form.replaceChildren();
    this.widgets.clear();
    for (const control of controls) {
      const widget = this.#widget(control);
      this.widgets.set(control.id, widget);
      widget.show(control.value);
    }
  }

  #show(controls) {
    for (const control of controls) this.widgets.get(control.id)?.show(control.value);
  }

  async #enter(control, value, element, history = 'record') {
    const before = control.lastShown;
    try {
      const answer = await this.api.enter(this.effect, control.id, value);
      element?.classList.remove('rejected');
      this.#show(answer.controls);
      if (history === 'record') {
        this.done.push({ effect: this.effect, id: control.id, label: control.label, before, after: value });
        this.undone = [];
      }
      this.onHistory();
      this.onEdited(control);
    } catch (error) {
      element?.classList.add('rejected');
      this.widgets.get(control.id)?.show(control.lastShown);
      this.onError(`${control.label}: ${error.message}`);
    }
  }

  canUndo() { return this.done.length > 0; }
  canRedo() { return this.undone.length > 0; }

  // Enters the value before the last edit (undo) or after the last undone
  // one (redo), showing that effect's panel first.
  async undo() { await this.#replay(this.done, this.undone, 'before'); }
  async redo() { await this.#replay(this.undone, this.done, 'after'); }

  async #replay(from, to, which) {
    const edit = from.pop();
    if (!edit) return;
    if (edit.effect !== this.effect) {
      await this.load(edit.effect);
      this.onEffectShown?.(edit.effect);
    }
    const widget = this.widgets.get(edit.id);
    if (!widget || edit[which] === null || edit[which] === undefined) return;
    to.push(edit);
    await this.#enter(widget.control, edit[which], null, 'replay');
  }

  #label(control, forId) {
    const label = document.createElement('label');
    label.textContent = control.label;
    label.htmlFor = forId;
    this.form.append(label);
  }

  #widget(control) {
    const id = `control-${control.id}`;
    const remember = (value) => { control.lastShown = value; };
    switch (control.controlType) {
      case 'float':
      case 'integer': return this.#numberWidget(control, id, remember);
      case 'iSlider': return this.#sliderWidget(control, id, remember);
      case 'iBoolean': return this.#switchWidget(control, id, remember);
      case 'float3': return this.#vectorWidget(control, id, remember);
      default: return this.#unknownWidget(control, id);
    }
  }

  #numberWidget(control, id, remember) {
    this.#label(control, id);
    const label = this.form.lastElementChild;
    const input = document.createElement('input');
    input.type = 'number';
    input.id = id;
    input.step = control.dataType === 'integer' ? '1' : 'any';
    input.addEventListener('change', () => {
      if (input.value.trim() === '' || !input.checkValidity()) {
        input.classList.add('rejected');
        this.onError(`${control.label}: ${control.dataType === 'integer' ? 'a whole number' : 'a number'}, please`);
        return;
      }
      this.#enter(control, Number(input.value), input);
    });
    this.#dragAndWheel(control, label, input);
    this.form.append(input);
    return {
      control,
      show: (value) => {
        remember(value);
        input.disabled = value === null;
        input.value = value === null ? '' : numberText(value);
        input.placeholder = value === null ? 'no value' : '';
      },
    };
  }

  // Drag the label left or right to change the value (as in 3D tools), or
  // turn the wheel over the field; the value is entered when the drag ends,
  // and at each turn of the wheel.
  #dragAndWheel(control, label, input) {
    const integer = control.dataType === 'integer';
    label.classList.add('draggable');
    label.title = 'drag left or right to change; the wheel over the field too';
    label.addEventListener('pointerdown', (event) => {
      if (input.disabled || event.button !== 0) return;
      event.preventDefault();
      label.setPointerCapture(event.pointerId);
      const start = Number(input.value) || 0;
      const x0 = event.clientX;
      const move = (e) => { input.value = String(nudged(start, (e.clientX - x0) / (integer ? 4 : 2), integer)); };
      const end = () => {
        label.removeEventListener('pointermove', move);
        label.removeEventListener('pointerup', end);
        label.removeEventListener('pointercancel', end);
        if (Number(input.value) !== start) this.#enter(control, Number(input.value), input);
      };
      label.addEventListener('pointermove', move);
      label.addEventListener('pointerup', end);
      label.addEventListener('pointercancel', end);
    });
    input.addEventListener('wheel', (event) => {
      if (input.disabled) return;
      event.preventDefault();
      const value = nudged(Number(input.value) || 0, event.deltaY < 0 ? 1 : -1, integer);
      input.value = String(value);
      this.#enter(control, value, input);
    }, { passive: false });
  }

  #sliderWidget(control, id, remember) {
    this.#label(control, id);
    const box = document.createElement('div');
    box.className = 'slider';
    const input = document.createElement('input');
    input.type = 'range';
    input.id = id;
    input.step = '1';
    const readout = document.createElement('output');
    readout.htmlFor = id;
    input.addEventListener('input', () => { readout.textContent = input.value; });
    input.addEventListener('change', () => this.#enter(control, Number(input.value), input));
    box.append(input, readout);
    this.form.append(box);
    return {
      control,
      show: (value) => {
        remember(value);
        input.disabled = value === null;
        // A stored value outside the usual range widens the slider rather than being shown clamped.
        const v = typeof value === 'number' ? value : 0;
        input.min = String(Math.min(sliderRange.min, v));
        input.max = String(Math.max(sliderRange.max, v));
        input.value = String(v);
        readout.textContent = value === null ? 'no value' : String(value);
      },
    };
  }

  #switchWidget(control, id, remember) {
    this.#label(control, id);
    const box = document.createElement('div');
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.id = id;
    const note = document.createElement('span');
    note.className = 'no-value';
    input.addEventListener('change', () => this.#enter(control, input.checked ? 1 : 0, input));
    box.append(input, note);
    this.form.append(box);
    return {
      control,
      show: (value) => {
        remember(value);
        input.disabled = value === null;
        input.checked = typeof value === 'number' && value !== 0;
        // Only 1 means on to the effect; say so when another value is stored.
        note.textContent = value === null ? ' no value' : value === 0 || value === 1 ? '' : ` stored ${value}`;
      },
    };
  }

  #vectorWidget(control, id, remember) {
    const label = document.createElement('span');
    label.className = 'label';
    label.id = `${id}-label`;
    label.textContent = control.label;
    this.form.append(label);
    const group = document.createElement('fieldset');
    group.setAttribute('aria-labelledby', label.id);
    group.id = id;
    const inputs = ['x', 'y', 'z'].map((axis) => {
      const input = document.createElement('input');
      input.type = 'number';
      input.step = 'any';
      input.setAttribute('aria-label', `${control.label} ${axis}`);
      group.append(input);
      return input;
    });
    for (const input of inputs)
      input.addEventListener('change', () => {
        if (inputs.some((i) => i.value.trim() === '' || !i.checkValidity())) {
          input.classList.add('rejected');
          this.onError(`${control.label}: three numbers, please`);
          return;
        }
        this.#enter(control, inputs.map((i) => Number(i.value)), group);
      });
    this.form.append(group);
    return {
      control,
      show: (value) => {
        remember(value);
        inputs.forEach((input, i) => {
          input.disabled = value === null;
          input.value = value === null ? '' : numberText(value[i]);
        });
      },
    };
  }

  #unknownWidget(control, id) {
    this.#label(control, id);
    const text = document.createElement('output');
    text.id = id;
    this.form.append(text);
    return { control, show: (value) => { text.textContent = value === null ? 'no value' : JSON.stringify(value); } };
  }
}
