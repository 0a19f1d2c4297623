<info [640,480] name="Vocel" author="Vocel" comments="Default skin for 640 x 480 screens"/>
<panel [0,0,640,480] name="Back" file="back.png" src=[0,0,640,480]>
  <text [20,16,280,32] name="Title" font="Sans" size=24 weight=700 color=[232,240,248] scrolling/>
  <text [20,16,280,32] name="Info" font="Sans" size=24 color=[244,190,80] center/>
  <time [24,52,272,60] name="Time" digits=[238,204,136,102,34,0] ticks=[170,68]>
    <sprite file="parts.png" src=[0,0,408,60] alpha="digits_a.png"/>
  </time>
  <level [20,124,280,16] name="VolLevel" file="parts.png" src=[0,900,280,16]/>
  <slider [16,160,288,36] name="Track">
    <level [13,13,262,10] name="RecL" file="parts.png" src=[13,785]/>
    <level [13,13,262,10] name="PlayL" file="parts.png" src=[13,821]/>
    <sprite name="BM" file="parts.png" src=[0,1008,6,36] alpha="mark_a.png"/>
    <sprite file="parts.png" src=[0,916,27,36] alpha="thumb_a.png"/>
  </slider>
  <button [8,300,118,120] name="Prev" file="parts.png" src=[0,60,826,120] alpha="button_m.png"/>
  <button [134,300,118,120] name="Rec" file="parts.png" src=[0,180,826,120] alpha="button_m.png"/>
  <button [260,300,118,120] name="Play" file="parts.png" src=[0,300,826,120] alpha="button_m.png"/>
  <button [386,300,118,120] name="Stop" file="parts.png" src=[0,420,826,120] alpha="button_m.png"/>
  <button [512,300,118,120] name="Next" file="parts.png" src=[0,540,826,120] alpha="button_m.png"/>
  <button [8,224,60,56] name="VolDown" file="parts.png" src=[0,660,420,56] alpha="small_m.png"/>
  <slider [76,224,168,56] name="Volume">
    <level [21,21,126,14] name="VolL" file="parts.png" src=[21,865]/>
    <sprite file="parts.png" src=[0,952,43,56] alpha="volthumb_a.png"/>
  </slider>
  <button [252,224,60,56] name="VolUp" file="parts.png" src=[0,716,420,56] alpha="small_m.png"/>
  <filedir [328,8,632,44] name="FileDir"/>
  <filelist [328,44,632,292] name="FileList" style="LVS_EX_FULLROWSELECT LVS_EX_ENABLEQUICKNAV"/>
</panel>
